// TLS between the router and a host: which certificates the PC accepts,
// TLS 1.2 as the lowest version, and conversations carried through it.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "loopback.h"
#include "router.h"
#include "test_ca.h"
#include "tls.h"

namespace tarn::router {
namespace {

using namespace loopback;

// Runs TLS handshakes and whole conversations between a PC end in the test's thread and a host end
// in a second thread, over loopback sockets. The certificates are made once for the suite into a
// temporary folder, and the static files_ gives the tests their paths. A test loads one into a
// ServerContext, lets accept and connect run against each other, and then builds a Conversation on
// each socket or lets a ConversationTable do the PC's part. The handshake comes before the
// Conversation, and the host thread is joined before its results are read.
class Tls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    std::string pattern = "/tmp/tarn-tls-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ASSERT_TRUE(testca::make(pattern, &files_));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(files_.dir, ignored);
  }

  // A host serving the named certificate; the PC's handshake runs against
  // it and the host's outcome is kept.
  struct Outcome {
    bool pc_ok = false;
    std::string pc_error;
    bool host_ok = false;
    std::string host_error;
  };
  // Runs both ends at once, the host's in a thread, because each side of a handshake waits for the
  // other. A certificate that cannot be loaded leaves both results false, with the reason in
  // host_error.
  static Outcome handshake(const std::string &cert, const std::string &host_name, const tls::Trust &trust) {
    tls::ServerContext server;
    Outcome out;
    std::string error;
    if (!server.load(files_.cert(cert), files_.key(cert), &error)) {
      out.host_error = error;
      return out;
    }
    SocketPair pair = socket_pair();
    std::thread host([&] { out.host_ok = server.accept(pair.host, kWait, &out.host_error); });
    out.pc_ok = tls::connect(pair.pc, host_name, trust, kWait, &out.pc_error);
    if (!out.pc_ok) pair.pc.close();  // the host's handshake ends with it
    host.join();
    return out;
  }

  static tls::Trust ca() {
    tls::Trust t;
    t.ca_file = files_.ca();
    return t;
  }
  // Takes the fingerprint with its colons, as openssl prints it; parse_trust drops them.
  static tls::Trust pinned(const std::string &cert) {
    tls::Trust t;
    EXPECT_TRUE(tls::parse_trust("sha256:" + testca::fingerprint(files_.cert(cert)), &t));
    return t;
  }

  static testca::Files files_;
};

testca::Files Tls::files_;

TEST_F(Tls, ThePcAcceptsOnlyTheCertificatesItCanVerify) {
  struct Case {
    const char *what;
    std::string cert;
    std::string host_name;
    tls::Trust trust;
    const char *refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"signed by the CA, by name", "host", "localhost", ca(), nullptr},
      {"signed by the CA, by address", "host", "127.0.0.1", ca(), nullptr},
      {"signed for another name", "other-name", "localhost", ca(), "hostname mismatch"},
      {"signed for another address", "host", "127.0.0.2", ca(), "IP address mismatch"},
      {"expired", "expired", "localhost", ca(), "certificate has expired"},
      {"self-signed, not pinned", "self-signed", "localhost", ca(), "self-signed certificate"},
      {"self-signed and pinned", "self-signed", "localhost", pinned("self-signed"), nullptr},
      {"pinned, by any name", "self-signed", "elsewhere.example", pinned("self-signed"), nullptr},
      {"another certificate than the pinned one", "host", "localhost", pinned("self-signed"), "not the one pinned"},
      {"pinned but expired", "expired", "localhost", pinned("expired"), "certificate has expired"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = handshake(c.cert, c.host_name, c.trust);
    if (!c.refusal) {
      EXPECT_TRUE(out.pc_ok) << out.pc_error;
      EXPECT_TRUE(out.host_ok) << out.host_error;
    } else {
      EXPECT_FALSE(out.pc_ok);
      // Only a part of the message is compared. Apart from the pinning text these are OpenSSL's
      // own words, which can differ between its versions.
      EXPECT_NE(out.pc_error.find(c.refusal), std::string::npos) << out.pc_error;
    }
  }
}

TEST_F(Tls, TrustIsACaFileOrAFingerprint) {
  const std::string digits(64, 'a');
  struct Case {
    std::string text;
    const char *ca_file;
    std::string sha256;
  };
  // The kind is read without regard to case, and blanks around the value are dropped. Only the
  // first colon separates, so the drive letter's colon stays in the path. Upper-case hex digits
  // are stored in lower case.
  const Case good[] = {
      {"ca:C:\\TARN\\HOSTCA.PEM", "C:\\TARN\\HOSTCA.PEM", ""},
      {" CA: /etc/tarn/ca.pem ", "/etc/tarn/ca.pem", ""},
      {"sha256:" + std::string(64, 'A'), "", digits},
  };
  for (const Case &c : good) {
    tls::Trust t;
    ASSERT_TRUE(tls::parse_trust(c.text, &t)) << c.text;
    EXPECT_EQ(t.ca_file, c.ca_file);
    EXPECT_EQ(t.sha256, c.sha256);
  }
  tls::Trust colons;
  // The printed form has 64 digits and 31 colons, 95 characters; only the digits are stored.
  ASSERT_TRUE(tls::parse_trust("SHA256:" + testca::fingerprint(files_.cert("host")), &colons));
  EXPECT_EQ(colons.sha256.size(), 64u);
  for (const std::string &bad : {std::string("ca:"), std::string("sha256:") + std::string(63, 'a'),
                                 std::string("sha256:") + std::string(64, 'g'), std::string("any:"),
                                 std::string("C:\\TARN\\HOSTCA.PEM"), std::string("")})
    EXPECT_FALSE(tls::parse_trust(bad, &colons)) << bad;
}

TEST_F(Tls, TheHostSpeaksNothingBelowTls12) {
  tls::ServerContext server;
  std::string error;
  ASSERT_TRUE(server.load(files_.cert("host"), files_.key("host"), &error)) << error;
  SocketPair pair = socket_pair();
  // Starts true, so that only a refusal by accept can make it false.
  bool host_ok = true;
  std::thread host([&] { host_ok = server.accept(pair.host, kWait, &error); });
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  // OpenSSL 3 bars TLS 1.0 and 1.1 at its higher security levels. Level 0, here and in the cipher
  // list, lets this client really offer them; otherwise the failure could come from the client and
  // say nothing about the host.
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
  SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
  SSL *ssl = SSL_new(ctx);
  SSL_set_fd(ssl, static_cast<int>(pair.pc.handle()));
  EXPECT_NE(SSL_connect(ssl), 1);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  // SSL_set_fd leaves the socket open when the SSL object is freed, so it is closed here; that
  // also ends a host still reading.
  pair.pc.close();
  host.join();
  EXPECT_FALSE(host_ok);
  // The reason has to be the version, not just a broken connection.
  EXPECT_NE(error.find("unsupported protocol"), std::string::npos) << error;
}

TEST_F(Tls, APlainPeerGetsNoConversation) {
  tls::ServerContext server;
  std::string error;
  ASSERT_TRUE(server.load(files_.cert("host"), files_.key("host"), &error)) << error;
  {  // a PC without TLS sends ALLOCATE to a TLS host
    SocketPair pair = socket_pair();
    bool host_ok = true;
    std::thread host([&] {
      host_ok = server.accept(pair.host, kWait, &error);
      // Closing tells the PC at once; otherwise its allocate could wait out kWait for an answer.
      pair.host.close();
    });
    Conversation pc(std::move(pair.pc), Conversation::Side::Pc);
    AllocateFields fields;
    fields.system = "S1";
    fields.tp = {0x30, 0xF0, 0xF1, 0xF6};
    EXPECT_EQ(pc.allocate(fields, kWait), APPC_ABENDED);
    host.join();
    EXPECT_FALSE(host_ok);
  }
  {  // a TLS PC reaches a host without TLS
    SocketPair pair = socket_pair();
    std::thread host([&] {
      Conversation c(std::move(pair.host), Conversation::Side::Host);
      AllocateFields ignored;
      c.await_allocate(&ignored, kWait);
    });
    EXPECT_FALSE(tls::connect(pair.pc, "localhost", ca(), kWait, &error));
    pair.pc.close();
    host.join();
  }
}

// Records of every size, both ways, and the control events between them
// arrive as without TLS.
TEST_F(Tls, ConversationsRunThroughIt) {
  tls::ServerContext server;
  std::string error;
  ASSERT_TRUE(server.load(files_.cert("host"), files_.key("host"), &error)) << error;
  SocketPair pair = socket_pair();
  std::vector<uint8_t> big;
  for (int i = 0; i < 20; ++i) {
    // 32765 + 2 bytes make records of 32767, so big holds 655340 bytes, far more than the 16384 a
    // single TLS record can carry. A letter for each record, a to t, shows one that is lost or out
    // of place.
    std::vector<uint8_t> r = record(std::string(32765, static_cast<char>('a' + i)));
    big.insert(big.end(), r.begin(), r.end());
  }
  std::thread host_side([&] {
    ASSERT_TRUE(server.accept(pair.host, kWait, &error)) << error;
    Conversation host(std::move(pair.host), Conversation::Side::Host);
    AllocateFields fields;
    ASSERT_TRUE(host.await_allocate(&fields, kWait));
    host.answer_allocate(kAllocateAccepted);
    std::vector<uint8_t> got;
    for (;;) {
      Received r = receive(host);
      ASSERT_EQ(r.rc, APPC_OK);
      if (r.what == APPC_WR_SEND) break;
      got.insert(got.end(), r.bytes.begin(), r.bytes.end());
    }
    EXPECT_EQ(got, big);
    EXPECT_EQ(send(host, big), APPC_OK);
    EXPECT_EQ(host.prepare_to_receive(), APPC_OK);
    // Waits for the PC's Deallocate, which is why the PC deallocates before it joins this thread.
    EXPECT_EQ(receive(host).rc, APPC_DEALLOCATED);
  });
  ASSERT_TRUE(tls::connect(pair.pc, "localhost", ca(), kWait, &error)) << error;
  Conversation pc(std::move(pair.pc), Conversation::Side::Pc);
  EXPECT_TRUE(pc.secured());
  AllocateFields fields;
  fields.system = "S1";
  fields.tp = {0x30, 0xF0, 0xF1, 0xF6};
  ASSERT_EQ(pc.allocate(fields, kWait), APPC_OK);
  ASSERT_EQ(send(pc, big), APPC_OK);
  ASSERT_EQ(pc.prepare_to_receive(), APPC_OK);
  std::vector<uint8_t> back;
  for (;;) {
    Received r = receive(pc);
    ASSERT_EQ(r.rc, APPC_OK);
    if (r.what == APPC_WR_SEND) break;
    back.insert(back.end(), r.bytes.begin(), r.bytes.end());
  }
  EXPECT_EQ(back, big);
  EXPECT_EQ(pc.deallocate(0), APPC_OK);
  host_side.join();
}

// A TLS host that takes `count` conversations one after another and, when
// ask is set, asks each for a sign-on, accepting only QUSER with "secret".
class SigningHost {
 public:
  // Failures here use EXPECT because gtest does not allow ASSERT in a constructor. The listener is
  // opened before the thread starts, so port() can be used at once.
  SigningHost(const testca::Files &files, int count, bool ask) {
    std::string error;
    EXPECT_TRUE(server_.load(files.cert("host"), files.key("host"), &error)) << error;
    EXPECT_TRUE(listener_.open("127.0.0.1", 0, &error)) << error;
    thread_ = std::thread([this, count, ask] {
      // A connection that fails still uses up one of the count, as each continue goes to the next
      // round.
      for (int i = 0; i < count; ++i) {
        net::Socket s = listener_.accept(kWait);
        std::string error;
        if (!server_.accept(s, kWait, &error)) continue;
        Conversation c(std::move(s), Conversation::Side::Host);
        AllocateFields fields;
        if (!c.await_allocate(&fields, kWait)) continue;
        flags.push_back(fields.flags);
        SignOnFields sign_on;
        if (ask && !c.await_sign_on(&sign_on, kWait)) continue;
        if (ask) users.push_back(sign_on.user);
        c.answer_allocate(!ask || (sign_on.user == "QUSER" && sign_on.password == "secret") ? kAllocateAccepted
                                                                                            : kAllocateSecurityError);
        c.deallocate(0);
      }
    });
  }
  // Waits until all count rounds are over. The count should equal the connections the test makes,
  // since a missing one costs an accept of kWait, five seconds.
  ~SigningHost() { thread_.join(); }
  uint16_t port() const { return listener_.port(); }
  std::vector<uint8_t> flags;
  std::vector<std::string> users;

 private:
  tls::ServerContext server_;
  net::Listener listener_;
  std::thread thread_;
};

TEST_F(Tls, TheRouterReachesSystemsMarkedTls) {
  SigningHost host(files_, 1, false);
  // The tls: mark, in either case, goes before HOST:PORT, and [TLS] gives the trust by system
  // name. NOTRUST has no line there, so it is refused below.
  const SystemTable systems = parse_system_table("[Systems]\nS1=tls:localhost:" + std::to_string(host.port()) +
                                                 "\nNOTRUST=TLS:localhost:1\n[TLS]\nS1=ca:" + files_.ca() + "\n");
  ASSERT_NE(systems.find("S1"), nullptr);
  EXPECT_TRUE(systems.find("S1")->tls);
  EXPECT_EQ(systems.find("S1")->host, "localhost");
  ConversationTable table;
  uint32_t id = 0;
  ASSERT_EQ(table.allocate(systems, "S1      ", "\x30\xF0\xF1\xF6", &id), APPC_OK) << table.last_error();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(table.allocate(systems, "NOTRUST ", "\x30\xF0\xF1\xF6", &id), kTlsRefused);
  EXPECT_NE(table.last_error().find("[TLS]"), std::string::npos) << table.last_error();
  // The literal 1 has to match the identifier given for S1, so the test also expects a new table
  // to start counting at 1.
  EXPECT_EQ(table.deallocate(1, 0), APPC_OK);
}

// An upload's messages, gathered by the router, reach a TLS host whole and
// in order, and its reply comes back.
TEST_F(Tls, GatheredSendsRunThroughIt) {
  tls::ServerContext server;
  net::Listener listener;
  std::string error;
  ASSERT_TRUE(server.load(files_.cert("host"), files_.key("host"), &error)) << error;
  ASSERT_TRUE(listener.open("127.0.0.1", 0, &error)) << error;
  std::vector<uint8_t> upload;
  for (int i = 0; i < 40; ++i) {
    const std::vector<uint8_t> r = record(std::string(4094, static_cast<char>('a' + i % 26)));
    upload.insert(upload.end(), r.begin(), r.end());
  }
  std::vector<uint8_t> got;
  uint16_t end = 0;
  std::thread host_side([&] {
    net::Socket s = listener.accept(kWait);
    std::string ignored;
    if (!server.accept(s, kWait, &ignored)) return;
    Conversation host(std::move(s), Conversation::Side::Host);
    AllocateFields fields;
    if (!host.await_allocate(&fields, kWait)) return;
    host.answer_allocate(kAllocateAccepted);
    // Ends on the turn to send or on the first failure; a failure shows later as a difference
    // between got and upload, or in end.
    for (Received r = receive(host); r.rc == APPC_OK && r.what != APPC_WR_SEND; r = receive(host))
      got.insert(got.end(), r.bytes.begin(), r.bytes.end());
    send(host, record("stored"));
    host.prepare_to_receive();
    end = receive(host).rc;
  });
  const SystemTable systems = parse_system_table("[Systems]\nS1=tls:localhost:" + std::to_string(listener.port()) +
                                                 "\n[TLS]\nS1=ca:" + files_.ca() + "\n");
  ConversationTable table;
  uint32_t id = 0;
  ASSERT_EQ(table.allocate(systems, "S1", "\x30\xF0\xF1\xF6", &id), APPC_OK) << table.last_error();
  Conversation *pc = table.find(id);
  ASSERT_NE(pc, nullptr);
  // Each step of 4096 bytes is exactly one record of 4094 + 2. The default gather wait applies, so
  // the test checks content and order, not the number of writes.
  for (size_t at = 0; at < upload.size(); at += 4096)
    ASSERT_EQ(pc->send_data(upload.data() + at, 4096, nullptr), APPC_OK);
  ASSERT_EQ(pc->prepare_to_receive(), APPC_OK);
  const Received reply = receive(*pc);
  EXPECT_EQ(reply.bytes, record("stored"));
  EXPECT_EQ(receive(*pc).what, APPC_WR_SEND);
  EXPECT_EQ(table.deallocate(id, 0), APPC_OK);
  // The thread writes got and end, so they are read only after the join.
  host_side.join();
  EXPECT_EQ(got, upload);
  EXPECT_EQ(end, APPC_DEALLOCATED);
}

// The password is asked once per system and kept until the host refuses it.
TEST_F(Tls, TheRouterAsksForTheSignOnOncePerSystem) {
  // Three conversations, one for each allocate below.
  SigningHost host(files_, 3, true);
  const SystemTable systems = parse_system_table("[Systems]\nS1=tls:127.0.0.1:" + std::to_string(host.port()) +
                                                 "\n[TLS]\nS1=ca:" + files_.ca() + "\n[Router]\nUserId=quser\n");
  ConversationTable table;
  std::vector<std::string> typed = {"wrong", "secret"};
  std::vector<std::string> asked;
  // Notes the system as the table spells it and the user the router filled in from UserId. With
  // nothing left to type it returns false, and a third prompt would also show up in asked.
  table.set_sign_on_prompt([&](const std::string &system, SignOnFields *f) {
    asked.push_back(system + " " + f->user);
    if (typed.empty()) return false;
    f->user = "QUSER";
    f->password = typed.front();
    typed.erase(typed.begin());
    return true;
  });
  // Refused and forgotten, then accepted and kept.
  const uint16_t expected[] = {kAllocateSecurityError, APPC_OK, APPC_OK};
  // Round one gives wrong and is refused; round two asks again and gives secret; round three uses
  // the kept sign-on without a prompt.
  for (uint16_t result : expected) {
    uint32_t id = 0;
    EXPECT_EQ(table.allocate(systems, "s1", "\x30\xF0\xF1\xF6", &id), result) << table.last_error();
    if (id) table.deallocate(id, 0);
  }
  // The second prompt shows quser again, not the QUSER typed with the refused password.
  EXPECT_EQ(asked, (std::vector<std::string>{"S1 quser", "S1 quser"}));
  // Each ALLOCATE carries this flag and no other, also the one made with a kept sign-on.
  EXPECT_EQ(host.flags, (std::vector<uint8_t>(3, kAllocateCanSignOn)));
}

// A host that stops waiting while the person types: the router connects
// again and gives what was typed, without asking twice.
TEST_F(Tls, APasswordTypedAfterTheHostGaveUpIsGivenOnANewConversation) {
  tls::ServerContext server;
  net::Listener listener;
  std::string error;
  ASSERT_TRUE(server.load(files_.cert("host"), files_.key("host"), &error)) << error;
  ASSERT_TRUE(listener.open("127.0.0.1", 0, &error)) << error;
  // Lets the prompt wait until the host has closed the first connection.
  std::mutex lock;
  std::condition_variable changed;
  bool gave_up = false;
  std::vector<std::string> passwords;
  std::thread host([&] {
    for (int i = 0; i < 2; ++i) {
      net::Socket s = listener.accept(kWait);
      std::string ignored;
      if (!server.accept(s, kWait, &ignored)) return;
      auto c = std::make_unique<Conversation>(std::move(s), Conversation::Side::Host);
      AllocateFields fields;
      SignOnFields sign_on;
      if (!c->await_allocate(&fields, kWait)) return;
      // One millisecond makes the first wait run out while the prompt is still held; the second
      // conversation gets the normal wait.
      if (c->await_sign_on(&sign_on, i == 0 ? 1 : kWait)) {
        passwords.push_back(sign_on.password);
        c->answer_allocate(kAllocateAccepted);
        c->deallocate(0);
        continue;
      }
      c.reset();  // the connection closes
      std::lock_guard<std::mutex> hold(lock);
      gave_up = true;
      changed.notify_all();
    }
  });
  const SystemTable systems = parse_system_table("[Systems]\nS1=tls:localhost:" + std::to_string(listener.port()) +
                                                 "\n[TLS]\nS1=ca:" + files_.ca() + "\n[Router]\nUserId=QUSER\n");
  ConversationTable table;
  int asked = 0;
  table.set_sign_on_prompt([&](const std::string &, SignOnFields *f) {
    ++asked;
    std::unique_lock<std::mutex> hold(lock);
    // The condition is checked under the lock before waiting, so a notification sent earlier is
    // not missed. After ten seconds the prompt goes on anyway.
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return gave_up; });
    f->password = "typed slowly";
    return true;
  });
  uint32_t id = 0;
  EXPECT_EQ(table.allocate(systems, "S1", "\x30\xF0\xF1\xF6", &id), APPC_OK) << table.last_error();
  host.join();
  EXPECT_TRUE(gave_up);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(passwords, std::vector<std::string>{"typed slowly"});
  if (id) table.deallocate(id, 0);
}

}  // namespace
}  // namespace tarn::router
