// The achievements runtime links and its client layer can be created and torn down.
#include <gtest/gtest.h>
#include <rc_client.h>
#include <rc_consoles.h>
#include <rc_hash.h>

#include <string>

namespace {

uint32_t no_memory(uint32_t, uint8_t*, uint32_t, rc_client_t*) { return 0; }
void no_server(const rc_api_request_t*, rc_client_server_callback_t, void*, rc_client_t*) {}

TEST(Stack, RcClientCreatesAndDestroys) {
  rc_client_t* client = rc_client_create(no_memory, no_server);
  ASSERT_NE(client, nullptr);
  rc_client_set_hardcore_enabled(client, 1);
  EXPECT_EQ(rc_client_get_hardcore_enabled(client), 1);
  EXPECT_EQ(rc_client_get_user_info(client), nullptr);  // nobody signed in
  rc_client_destroy(client);
}

// The program speaks rcheevos 12's protocol (the game sets fetched signed in, subset events).
TEST(Stack, RcheevosTwelveNamesItselfInTheUserAgent) {
  rc_client_t* client = rc_client_create(no_memory, no_server);
  char clause[64] = {};
  rc_client_get_user_agent_clause(client, clause, sizeof clause);
  EXPECT_EQ(std::string(clause).rfind("rcheevos/12.", 0), 0u) << clause;
  rc_client_destroy(client);
}

// A GBA ROM is known by the MD5 of its whole image.
TEST(Stack, GbaHashIsTheMd5OfTheImage) {
  const std::uint8_t image[] = {'a', 'b', 'c'};
  rc_hash_iterator_t iterator;
  rc_hash_initialize_iterator(&iterator, "game.gba", image, sizeof image);
  char hash[33] = {};
  ASSERT_NE(rc_hash_generate(hash, RC_CONSOLE_GAMEBOY_ADVANCE, &iterator), 0);
  rc_hash_destroy_iterator(&iterator);
  EXPECT_EQ(std::string(hash), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
