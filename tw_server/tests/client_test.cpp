#include "tw_server/client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/testing.h"
#include "tw_server/tests/peer.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

using namespace tw_server::testing;
using platform::net::TcpListener;
using platform::net::TcpSocket;

class TwClient : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listener = TcpListener::ListenLoopback(0);
    ASSERT_TRUE(listener.ok()) << listener.error();
    listener_ = std::move(*listener);
    WriteIni(dir_.path(), IniFor(listener_.port()));
  }

  // Sends `payload` and returns the id, with the peer connection accepted on the first call;
  // returns once the message is on its way (a connection may take a pass to come up).
  unsigned long Send(const std::string& payload) {
    unsigned long id = client_.SendRequest(payload.data(), static_cast<int>(payload.size()));
    if (!peer_.is_open()) peer_ = Accept(listener_);
    EXPECT_TRUE(PollUntil(client_, [&] { return Status(id) != REQUEST_QUEUED; }));
    return id;
  }

  unsigned long Status(unsigned long id) {
    char* data = nullptr;
    int length = -1;
    return client_.GetRequestResult(id, &data, &length);
  }

  // The answer's payload once it is ready; "<not ready>" when it does not come within the bound.
  std::string Result(unsigned long id) {
    std::string result = "<not ready>";
    PollUntil(client_, [&] {
      char* data = nullptr;
      int length = 0;
      if (client_.GetRequestResult(id, &data, &length) != REQUEST_READY) return false;
      result.assign(data, static_cast<size_t>(length));
      return true;
    });
    return result;
  }

  void PeerWrites(const std::string& bytes) {
    ASSERT_TRUE(peer_.SendAll(bytes.data(), bytes.size(), kWaitMs).ok());
  }

  platform::testing::TempDir dir_;
  TcpListener listener_;
  TcpSocket peer_;
  Client client_{dir_.path(), kWaitMs};
};

TEST_F(TwClient, CarriesHeaderAndPayloadBothWays) {
  std::string payload = "\x01\x00\x04open\x01\x00\x00\x00\x00\x00" + std::string(300, 'p');
  EXPECT_EQ(Send(payload), 1u);
  Request request = ReadRequest(peer_);
  EXPECT_EQ(request.header.id, 1);
  EXPECT_EQ(request.header.language, 7);
  EXPECT_EQ(request.header.version, 3);
  EXPECT_EQ(request.header.payloadLength, payload.size());
  EXPECT_EQ(request.payload, payload);
  EXPECT_EQ(Status(1), REQUEST_SENT);

  PeerWrites(Answer(1, "answer bytes"));
  EXPECT_EQ(Result(1), "answer bytes");
  EXPECT_EQ(Send("x"), 2u);

  std::string port_le = {static_cast<char>(listener_.port() & 0xFF),
                         static_cast<char>(listener_.port() >> 8)};
  EXPECT_EQ(platform::testing::ReadBytes(dir_ / "Internet" / "vrimc.dat"),
            std::string("\x7F\x00\x00\x01", 4) + port_le);
}

TEST_F(TwClient, AssemblesSplitAnswersAndSeparatesJoinedOnes) {
  unsigned long first = Send("one");
  unsigned long second = Send("two");
  unsigned long third = Send("three");
  for (int i = 0; i < 3; ++i) ReadRequest(peer_);

  std::string split = Answer(static_cast<std::uint16_t>(first), std::string(100, 'a'));
  for (size_t i = 0; i + 1 < split.size(); ++i) {
    PeerWrites(split.substr(i, 1));
    ASSERT_TRUE(peer_.is_open());
    client_.Process();
  }
  EXPECT_EQ(Status(first), REQUEST_SENT);
  PeerWrites(split.substr(split.size() - 1));
  EXPECT_EQ(Result(first), std::string(100, 'a'));

  PeerWrites(Answer(static_cast<std::uint16_t>(second), "B") +
             Answer(static_cast<std::uint16_t>(third), "C"));
  EXPECT_EQ(Result(second), "B");
  EXPECT_EQ(Result(third), "C");
}

// A later answer for an answered request is dropped unread: the block a result handed out stays
// as it was until the request is closed.
TEST_F(TwClient, DropsUnknownIdsAndKeepsTheFirstAnswer) {
  unsigned long id = Send("q");
  unsigned long marker = Send("m");
  ReadRequest(peer_);
  ReadRequest(peer_);
  PeerWrites(Answer(999, "stray") + Answer(static_cast<std::uint16_t>(id), "first"));
  EXPECT_EQ(Result(id), "first");
  char* handed = nullptr;
  int length = 0;
  ASSERT_EQ(client_.GetRequestResult(id, &handed, &length), REQUEST_READY);
  // The marker's answer comes after the second one: once it is there, the second was seen.
  PeerWrites(Answer(static_cast<std::uint16_t>(id), "second") +
             Answer(static_cast<std::uint16_t>(marker), "marker"));
  EXPECT_EQ(Result(marker), "marker");
  char* data = nullptr;
  ASSERT_EQ(client_.GetRequestResult(id, &data, &length), REQUEST_READY);
  EXPECT_EQ(data, handed);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "first");
  EXPECT_EQ(Status(999), REQUEST_UNKNOWN);
  // Ids compare as 16-bit values against the whole argument: 65536 + id is another id.
  EXPECT_EQ(Status(65536 + id), REQUEST_UNKNOWN);
  client_.CloseRequest(id);
  EXPECT_EQ(Status(id), REQUEST_UNKNOWN);
}

// An answer is told apart by its id alone, so a new request passes over the ids of those still
// open.
TEST_F(TwClient, IdsWrapAfter65531PassingOverOpenRequests) {
  EXPECT_EQ(Send("a"), 1u);
  EXPECT_EQ(Send("b"), 2u);
  client_.SetLastIdForTesting(65530);
  EXPECT_EQ(Send("c"), 65531u);
  EXPECT_EQ(Send("d"), 3u);  // 1 and 2 are open
  client_.CloseRequest(1);
  client_.SetLastIdForTesting(65531);
  EXPECT_EQ(Send("e"), 1u);
  for (int i = 0; i < 5; ++i) ReadRequest(peer_);
  PeerWrites(Answer(1, "to e"));
  EXPECT_EQ(Result(1), "to e");
  EXPECT_EQ(Status(2), REQUEST_SENT);
}

// Many requests open at once, their ids wrapping: each is found, closed and expired by its own
// id, and answers for ids nobody waits for (closed or never given) cost no expansion.
TEST_F(TwClient, ManyOpenRequestsAreFoundClosedAndExpiredByTheirIds) {
  platform::clock::FakeTicks ticks(1000);
  constexpr int kRequests = 1500;
  client_.SetLastIdForTesting(65531 - 600);
  std::vector<unsigned long> ids;
  for (int i = 0; i < kRequests; ++i) ids.push_back(Send("r" + std::to_string(i)));
  EXPECT_EQ(ids[0], 65531u - 599);
  EXPECT_EQ(ids[599], 65531u);
  EXPECT_EQ(ids[600], 1u);
  EXPECT_EQ(ids.back(), static_cast<unsigned long>(kRequests - 600));

  // Every third closed, every third answered, the rest left waiting; each closed one and an id
  // never given get large answers all the same.
  const std::string large(1 << 16, '\0');
  std::string answers;
  for (int i = 0; i < kRequests; ++i) {
    auto id = static_cast<std::uint16_t>(ids[static_cast<size_t>(i)]);
    if (i % 3 == 0) {
      client_.CloseRequest(id);
      answers += Answer(id, large);
    } else if (i % 3 == 1) {
      answers += Answer(id, "a" + std::to_string(i));
    }
  }
  answers += Answer(30000, large);
  PeerWrites(answers);
  EXPECT_EQ(Result(ids[kRequests - 2]), "a" + std::to_string(kRequests - 2));  // the last
  EXPECT_LT(client_.expansion_work(), large.size());

  // Requests sent later are younger than the bound when the first ones expire.
  ticks.Advance(20000);
  std::vector<unsigned long> later = {Send("later"), Send("later")};
  ticks.Advance(10001);
  client_.Process();
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    char* data = nullptr;
    int length = 0;
    unsigned long status = client_.GetRequestResult(ids[static_cast<size_t>(i)], &data, &length);
    if (i % 3 == 1) {
      ASSERT_EQ(status, REQUEST_READY);
      EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "a" + std::to_string(i));
    } else {
      EXPECT_EQ(status, REQUEST_UNKNOWN);
    }
  }
  for (unsigned long id : later) EXPECT_EQ(Status(id), REQUEST_SENT);
  EXPECT_EQ(Status(30000), REQUEST_UNKNOWN);
}

TEST_F(TwClient, QueuedThenSentThenReady) {
  std::uint16_t port = listener_.port();
  listener_.Close();  // nothing listens: the request stays queued
  ASSERT_EQ(client_.InitAll(), 1);
  EXPECT_FALSE(client_.connected());
  unsigned long id = client_.SendRequest("abc", 3);
  EXPECT_EQ(Status(id), REQUEST_QUEUED);

  auto listener = TcpListener::ListenLoopback(port);
  ASSERT_TRUE(listener.ok()) << listener.error();
  listener_ = std::move(*listener);
  EXPECT_TRUE(PollUntil(client_, [&] { return Status(id) == REQUEST_SENT; }));
  peer_ = Accept(listener_);
  EXPECT_EQ(ReadRequest(peer_).payload, "abc");
  PeerWrites(Answer(static_cast<std::uint16_t>(id), "done"));
  EXPECT_EQ(Result(id), "done");
}

// Requests expire as a frame begins (at Process), whatever the polls in between.
TEST_F(TwClient, SentRequestsExpireAfter30sAndQueuedOnesAfter180s) {
  platform::clock::FakeTicks ticks(1000);
  unsigned long sent = Send("s");
  ReadRequest(peer_);
  ticks.Advance(30000);
  client_.Process();
  EXPECT_EQ(Status(sent), REQUEST_SENT);
  ticks.Advance(1);
  EXPECT_EQ(Status(sent), REQUEST_SENT);  // no frame began
  client_.Process();
  EXPECT_EQ(Status(sent), REQUEST_UNKNOWN);

  // An answered request never expires.
  unsigned long answered = Send("a");
  ReadRequest(peer_);
  PeerWrites(Answer(static_cast<std::uint16_t>(answered), "ok"));
  EXPECT_EQ(Result(answered), "ok");
  ticks.Advance(1000000);
  client_.Process();
  EXPECT_EQ(Status(answered), REQUEST_READY);

  client_.CloseAll();
  peer_.Close();
  listener_.Close();
  unsigned long queued = client_.SendRequest("q", 1);
  ticks.Advance(180000);
  client_.Process();
  EXPECT_EQ(Status(queued), REQUEST_QUEUED);
  ticks.Advance(1);
  client_.Process();
  EXPECT_EQ(Status(queued), REQUEST_UNKNOWN);
}

TEST_F(TwClient, FailsOverToTheNextReachableServer) {
  // 127.0.0.2 is loopback too, but the listener takes 127.0.0.1 only: that slot is refused.
  WriteIni(dir_.path(),
           "vrimserver_addr_1 127.0.0.2\nvrimserver_addr_3 127.0.0.1\nvrimserver_port " +
               std::to_string(listener_.port()) + "\nvrimserver_lang 1\nvrimserver_vers 1\n");
  ASSERT_EQ(client_.InitAll(), 1);
  // One attempt a pass, in the configured order; the empty second slot costs none.
  EXPECT_TRUE(PollUntil(client_, [&] { return client_.connected(); }));
  EXPECT_EQ(client_.connect_attempts(), 2);
  std::string expected = {'\x7F',
                          '\x00',
                          '\x00',
                          '\x01',
                          static_cast<char>(listener_.port() & 0xFF),
                          static_cast<char>(listener_.port() >> 8)};
  EXPECT_EQ(platform::testing::ReadBytes(dir_ / "Internet" / "vrimc.dat"), expected);
}

TEST_F(TwClient, ReconnectsAfterThePeerCloses) {
  unsigned long id = Send("first");
  ReadRequest(peer_);
  peer_.Close();
  EXPECT_TRUE(listener_.WaitAcceptable(0) ||
              PollUntil(client_, [&] { return listener_.WaitAcceptable(0); }));
  peer_ = Accept(listener_);
  // The request went out on the old connection; it waits for its answer or expiry.
  EXPECT_EQ(Status(id), REQUEST_SENT);
  unsigned long next = client_.SendRequest("second", 6);
  EXPECT_TRUE(PollUntil(client_, [&] { return Status(next) == REQUEST_SENT; }));
  EXPECT_EQ(ReadRequest(peer_).payload, "second");
  PeerWrites(Answer(static_cast<std::uint16_t>(next), "again"));
  EXPECT_EQ(Result(next), "again");
}

TEST_F(TwClient, CloseAllForgetsEverythingAndTheNextSendStartsAnew) {
  EXPECT_EQ(Send("x"), 1u);
  client_.CloseAll();
  EXPECT_EQ(Status(1), REQUEST_NOT_INITIALISED);
  peer_.Close();

  // The configuration is read again: point it at another listener.
  auto other = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(other.ok());
  WriteIni(dir_.path(), IniFor(other->port()));
  EXPECT_EQ(client_.SendRequest("y", 1), 2u);  // ids go on where they were
  peer_ = Accept(*other);
  EXPECT_TRUE(PollUntil(client_, [&] { return Status(2) == REQUEST_SENT; }));
  EXPECT_EQ(ReadRequest(peer_).payload, "y");
  EXPECT_EQ(Status(1), REQUEST_UNKNOWN);
  PeerWrites(Answer(2, "z"));
  EXPECT_EQ(Result(2), "z");
}

TEST_F(TwClient, CarriesAOneMebibyteAnswer) {
  unsigned long id = Send("big");
  ReadRequest(peer_);
  std::string big(1 << 20, '\0');
  std::uint32_t state = 12345;
  for (char& c : big) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);  // barely compressible
  }
  ASSERT_TRUE(Feed(peer_, client_, Answer(static_cast<std::uint16_t>(id), big)));
  EXPECT_TRUE(Result(id) == big);
}

// Headers that no answer can have: the stream cannot be trusted past them, so the client drops
// the connection, makes a new one, and its requests wait on.
TEST_F(TwClient, ImpossibleHeadersDropTheConnection) {
  struct Case {
    const char* what;
    std::uint32_t total;
    std::uint32_t payload;
  };
  const Case cases[] = {
      {"total below the header", 5, 0},
      {"total over the bound", kMaxMessageLength + 1, 10},
      {"payload over the bound", 100, kMaxMessageLength + 1},
      {"total at 4 GiB", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  unsigned long id = Send("r");
  ReadRequest(peer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char header[kHeaderSize];
    WriteHeader({static_cast<std::uint16_t>(id), 7, 3, c.total, c.payload}, header);
    PeerWrites(std::string(header, kHeaderSize));
    ASSERT_TRUE(PollUntil(client_, [&] { return listener_.WaitAcceptable(0); }));
    peer_ = Accept(listener_);
    EXPECT_EQ(Status(id), REQUEST_SENT);
  }
  PeerWrites(Answer(static_cast<std::uint16_t>(id), "fine"));
  EXPECT_EQ(Result(id), "fine");
}

// A whole message whose zlib stream is corrupt or expands to another length is dropped; the
// stream stays in step, so the next answer still arrives.
TEST_F(TwClient, CorruptPayloadsAreDropped) {
  unsigned long id = Send("r");
  ReadRequest(peer_);
  std::string garbage = Answer(static_cast<std::uint16_t>(id), "payload");
  garbage[kHeaderSize + 2] ^= 0x55;
  std::string wrong_length = Answer(static_cast<std::uint16_t>(id), "payload");
  wrong_length[8] = 3;  // claims 3 bytes, expands to 7
  PeerWrites(garbage + wrong_length);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Status(id), REQUEST_SENT);
  PeerWrites(Answer(static_cast<std::uint16_t>(id), "good"));
  EXPECT_EQ(Result(id), "good");
  EXPECT_FALSE(listener_.WaitAcceptable(0));
}

TEST_F(TwClient, MakesNoConnectAttemptsWhileDisconnectedAndIdle) {
  listener_.Close();
  ASSERT_EQ(client_.InitAll(), 1);
  int attempts = client_.connect_attempts();
  for (int i = 0; i < 100; ++i) client_.Process();
  EXPECT_EQ(client_.connect_attempts(), attempts);
  EXPECT_EQ(Status(1), REQUEST_UNKNOWN);
}

TEST_F(TwClient, RefusesWithoutAUsableConfiguration) {
  WriteIni(dir_.path(),
           "vrimserver_addr_1 127.0.0.1\nvrimserver_port=4000\nvrimserver_lang 1\n"
           "vrimserver_vers 1\n");
  EXPECT_EQ(client_.InitAll(), 0);
  EXPECT_EQ(client_.SendRequest("x", 1), 0u);
  EXPECT_EQ(Status(1), REQUEST_NOT_INITIALISED);
  std::filesystem::remove(dir_ / "Internet" / "vrimc.ini");
  EXPECT_EQ(client_.SendRequest("x", 1), 0u);
}

}  // namespace
}  // namespace tw_server
