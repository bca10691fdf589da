// The achievements runtime links and its client layer can be created and torn down.
#include <gtest/gtest.h>
#include <rc_client.h>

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

}  // namespace
