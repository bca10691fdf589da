#!/usr/bin/env python3
"""A small RetroAchievements server for the test suite, on 127.0.0.1 (a free port, announced as
"PORT <n>"). It answers what rcheevos 12 asks for - sign-in, the game's achievement sets looked up
by the ROM's hash for a signed-in player, session start, unlocks, leaderboard entries, pings and
badge pictures - with a core set and a bonus set written for the stand-in cartridge.

  ra_server.py --rom <the stand-in ROM> [--mode normal|down500|junk|slow]

GET /_mode?set=<mode> switches the mode while running; GET /_log lists the calls received (one
"r" value and its parameters per line, the token and password left out); GET /_agent gives the
User-Agent of the last call; GET /_reset forgets unlocks and calls (and releases held answers).
GET /_hold_awards makes the answers to unlocks wait until GET /_release_awards, as a slow server's
would."""
import hashlib
import json
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from local_server import QuietHandler, serve  # noqa: E402

USER = "quill"
PASSWORD = "feather"
TOKEN = "tok3n-Qu1ll-5ecret-0a1b2c3d4e5f"
GAME_ID = 5001

# Addresses in the RetroAchievements map of the GBA: on-chip RAM from 0, on-board RAM from 0x8000.
ROOM_MARKER = "0xX46fc=1347247955"      # "S_MP" while a room is on screen
CELLAR = "0x473c=24"                     # room height of the cellar, in metatiles
COINS = "0xc8e0"                         # 16-bit coin count
LEAD_HP, LEAD_HP_MAX = "0xc866", "0xc868"

ACHIEVEMENTS = [
    (1001, "Pocket Money", "Pick up your first coin.", 5, "10010", COINS + ">=10_d" + COINS + "<10"),
    (1002, "Down the Stairs", "Reach the cellar.", 10, "10020", ROOM_MARKER + "_" + CELLAR),
    (1003, "Knocked Flat", "See a hero knocked out.", 1, "10030",
     LEAD_HP + "=0_d" + LEAD_HP + ">0_" + LEAD_HP_MAX + ">0"),
]
LEADERBOARDS = [
    (2001, "Coin Purse", "Coins gathered on one walk",
     "STA:" + COINS + "=10_d" + COINS + "=0::CAN:0=1::SUB:" + COINS + ">=30::VAL:" + COINS),
]
# A bonus set beside the core set, completed by its one achievement.
SUBSET_ID, SUBSET_GAME_ID, SUBSET_TITLE = 7002, 5002, "Kestrel Glen [Subset - Coin Hoard]"
SUBSET_ACHIEVEMENTS = [
    (1101, "Coin Hoard", "Hold 20 coins.", 5, "11010", COINS + ">=20_d" + COINS + "<20"),
]


def png(rgb):
    """A 4 x 4 picture of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class State:
    lock = threading.Lock()
    mode = "normal"
    known_md5 = ""
    log = []
    user_agent = ""  # of the last call
    unlocked = {}  # hardcore flag -> set of ids
    awards_released = threading.Event()  # cleared while answers to unlocks are held back


def reply(ok=True, **fields):
    fields = dict(Success=ok, **fields)
    return json.dumps(fields).encode()


def achievement_list(host, achievements):
    return [dict(ID=i, Title=t, Description=d, Flags=3, Points=p, MemAddr=m, Author="tests", BadgeName=b,
                 BadgeURL=host + "/Badge/" + b + ".png", BadgeLockedURL=host + "/Badge/" + b + "_lock.png",
                 Created=1700000000, Modified=1700000000, Type="")
            for (i, t, d, p, b, m) in achievements]


def leaderboard_list(leaderboards):
    return [dict(ID=i, Title=t, Description=d, Mem=m, Format="VALUE", LowerIsBetter=False, Hidden=False)
            for (i, t, d, m) in leaderboards]


def game_sets(host, known):
    """The answer to "achievementsets": the game of a hash with its core set and a bonus set."""
    if not known:
        return 200, reply(GameId=0, Title="", ConsoleId=5, ImageIconUrl="", RichPresenceGameId=0,
                          RichPresencePatch="", Sets=[])
    return 200, reply(
        GameId=GAME_ID, Title="Kestrel Glen", ConsoleId=5, ImageIconUrl=host + "/Images/050010.png",
        RichPresenceGameId=GAME_ID, RichPresencePatch="",
        Sets=[dict(AchievementSetId=7001, GameId=GAME_ID, Title="Kestrel Glen", Type="core",
                   ImageIconUrl=host + "/Images/050010.png", Achievements=achievement_list(host, ACHIEVEMENTS),
                   Leaderboards=leaderboard_list(LEADERBOARDS)),
              dict(AchievementSetId=SUBSET_ID, GameId=SUBSET_GAME_ID, Title=SUBSET_TITLE, Type="bonus",
                   ImageIconUrl=host + "/Images/050020.png",
                   Achievements=achievement_list(host, SUBSET_ACHIEVEMENTS), Leaderboards=[])])


def answer(params, host):
    r = params.get("r", "")
    hardcore = params.get("h", "0") == "1"
    signed = params.get("u") == USER and params.get("t") == TOKEN
    if r == "login2":
        if params.get("u") == USER and (params.get("p") == PASSWORD or params.get("t") == TOKEN):
            return 200, reply(User=USER, AvatarUrl=host + "/UserPic/" + USER + ".png",
                              Token=TOKEN, Score=120, SoftcoreScore=15, Messages=0)
        code = "expired_token" if "t" in params else "invalid_credentials"
        return 401, reply(False, Error="Invalid username/password combination. Please try again.", Code=code)
    if not signed:
        # Games are looked up only for a signed-in player.
        return 401, reply(False, Error="Credentials invalid (0)", Code="invalid_credentials")
    if r == "achievementsets":
        return game_sets(host, params.get("m") == State.known_md5)
    if r == "startsession":
        with State.lock:
            now = int(time.time())
            soft = [dict(ID=i, When=now) for i in sorted(State.unlocked.get(False, set()))]
            hard = [dict(ID=i, When=now) for i in sorted(State.unlocked.get(True, set()))]
        return 200, reply(Unlocks=soft, HardcoreUnlocks=hard, ServerNow=now)
    if r == "awardachievement":
        State.awards_released.wait()
        achievement = int(params.get("a", "0"))
        # What is left counts within the set that the achievement belongs to.
        achievement_set = {a[0] for a in ACHIEVEMENTS}
        if achievement not in achievement_set:
            achievement_set = {a[0] for a in SUBSET_ACHIEVEMENTS}
        with State.lock:
            State.unlocked.setdefault(hardcore, set()).add(achievement)
            remaining = len(achievement_set - State.unlocked[hardcore])
        return 200, reply(Score=125, SoftcoreScore=15, AchievementID=achievement, AchievementsRemaining=remaining)
    if r == "submitlbentry":
        score = int(params.get("s", "0"))
        return 200, reply(Response=dict(Score=score, BestScore=score, RankInfo=dict(Rank=1, NumEntries="3"),
                                        TopEntries=[dict(User=USER, Rank=1, Score=score)]))
    if r == "ping":
        return 200, reply()
    return 200, reply(False, Error="Unknown request " + r)


class Handler(QuietHandler):
    def send(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/_mode":
            State.mode = query.get("set", "normal")
            return self.send(200, b"ok", "text/plain")
        if url.path == "/_reset":
            with State.lock:
                State.log.clear()
                State.unlocked.clear()
            State.mode = "normal"
            State.awards_released.set()
            return self.send(200, b"ok", "text/plain")
        if url.path in ("/_hold_awards", "/_release_awards"):
            (State.awards_released.clear if url.path == "/_hold_awards" else State.awards_released.set)()
            return self.send(200, b"ok", "text/plain")
        if url.path == "/_log":
            with State.lock:
                return self.send(200, "\n".join(State.log).encode(), "text/plain")
        if url.path == "/_agent":
            with State.lock:
                return self.send(200, State.user_agent.encode(), "text/plain")
        if self.misbehave():
            return
        if url.path.startswith(("/Badge/", "/Images/", "/UserPic/")):
            colour = (250, 200, 40) if "_lock" not in url.path else (90, 90, 90)
            return self.send(200, png(colour), "image/png")
        self.send(404, b"not found", "text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        params = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode()))
        with State.lock:
            State.log.append(" ".join("%s=%s" % (k, v) for k, v in sorted(params.items()) if k not in ("t", "p")))
            State.user_agent = self.headers.get("User-Agent", "")
        if self.misbehave():
            return
        status, body = answer(params, "http://" + self.headers.get("Host", "127.0.0.1"))
        self.send(status, body)

    def misbehave(self):
        mode = State.mode
        if mode == "down500":
            self.send(500, b"<html><head><title>500 Internal Server Error</title></head></html>", "text/html")
            return True
        if mode == "junk":
            self.send(200, b"not json at all {{{", "text/plain")
            return True
        if mode == "slow":
            time.sleep(30)
            self.send(200, reply(False, Error="late"))
            return True
        return False


def main():
    State.awards_released.set()
    args = sys.argv[1:]
    if "--rom" in args:
        with open(args[args.index("--rom") + 1], "rb") as rom:
            State.known_md5 = hashlib.md5(rom.read()).hexdigest()
    if "--mode" in args:
        State.mode = args[args.index("--mode") + 1]
    serve(Handler)


if __name__ == "__main__":
    main()
