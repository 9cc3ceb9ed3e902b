// Signing on: password hashes, the users file, tarnhost passwd, and the
// exchange after ALLOCATE over TLS and in the clear.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "host_server.h"
#include "pc_client.h"
#include "sign_on.h"
#include "temp_folder.h"
#include "test_ca.h"
#include "tls.h"

namespace tarn::host {
namespace {

using namespace testing;

// Returns the whole file as one string, which is empty when the file cannot be opened.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps the user id of every session opened; statements get no answer.
class UserEngine : public StatementEngine {
 public:
  std::unique_ptr<Session> open_session(const SessionInfo &info) override {
    // Sessions may be opened on a thread of the server while the test asks for the list on its
    // own, so both sides take the lock.
    std::lock_guard<std::mutex> hold(lock_);
    users_.push_back(info.user);
    return std::make_unique<Silent>();
  }
  // Returns a copy, so the caller can compare it without holding the lock.
  std::vector<std::string> users() {
    std::lock_guard<std::mutex> hold(lock_);
    return users_;
  }

 private:
  // Empty answers are enough because the tests go no further than the start-up exchange, whose
  // ten-byte reply does not come from the session.
  struct Silent : Session {
    void statement(const uint8_t *, size_t, ReplyChannel &) override {}
    std::vector<uint8_t> data(const uint8_t *, size_t) override { return {}; }
    std::vector<uint8_t> end_statement() override { return {}; }
    void end_conversation() override {}
  };
  std::mutex lock_;
  std::vector<std::string> users_;
};

class SignOn : public ::testing::Test {
 protected:
  // The certificates and the hash are made once for the suite, as a hash costs 600000 rounds. The
  // tests share the folder, so each names its own file in it.
  static void SetUpTestSuite() {
    dir_ = make_temp_folder("tarn-sign-on");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(router::testca::make(dir_, &ca_));
    alice_hash_ = hash_password("right horse");
    ASSERT_TRUE(valid_password_hash(alice_hash_));
  }
  static void TearDownTestSuite() { remove_folder(dir_); }

  // QUSER signs on by id alone, ALICE with "right horse".
  static ServerOptions options(bool tls) {
    // QUSER is in users but not in passwords, and that alone makes it a user without a password.
    // Call this after the suite is set up, since it copies the hash made there.
    ServerOptions o;
    o.check_users = true;
    o.users = {"QUSER", "ALICE"};
    o.passwords = {{"ALICE", alice_hash_}};
    if (tls) {
      auto context = std::make_shared<router::tls::ServerContext>();
      std::string error;
      // EXPECT and not ASSERT, as a fatal assertion can only stand in a function that returns
      // nothing.
      EXPECT_TRUE(context->load(ca_.cert("host"), ca_.key("host"), &error)) << error;
      o.tls = context;
    }
    return o;
  }

  static std::string dir_;
  static router::testca::Files ca_;
  static std::string alice_hash_;
};

std::string SignOn::dir_;
router::testca::Files SignOn::ca_;
std::string SignOn::alice_hash_;

struct Host {
  // The log goes to an unnamed temporary file that is gone once closed, so hosts do not share one.
  explicit Host(const ServerOptions &options) : file(std::tmpfile()), log(file), server(engine, options, log) {
    std::string error;
    EXPECT_TRUE(server.start(&error)) << error;
  }
  ~Host() {
    // The server has to stop before the file is closed, or it could still log to a closed file.
    // After stopped_log this is a second stop, so stop has to bear being called twice.
    server.stop();
    std::fclose(file);
  }
  // The log once the server has stopped.
  std::string stopped_log() {
    // Stopping first means that the last lines are in the file before it is read. The flush and
    // rewind are what C asks for when a stream changes from writing to reading.
    server.stop();
    std::fflush(file);
    std::rewind(file);
    std::string all;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
    return all;
  }
  // The order of the members matters: the log needs the file, and the server needs the engine and
  // the log, so the server is made last and destroyed first.
  std::FILE *file;
  UserEngine engine;
  ConversationLog log;
  HostServer server;
};

// A PC as the router makes it: over TLS when asked, with a prompt when given.
struct SigningPc {
  // The constructor goes through connecting, TLS and ALLOCATE, and leaves the outcome in result
  // and took_ms. An empty prompt stands for a PC that cannot sign on.
  SigningPc(uint16_t port, bool tls, const std::string &user, const router::SignOnPrompt &prompt) {
    std::string error;
    router::net::Socket s = router::net::connect_tcp("127.0.0.1", port, kWait, &error);
    if (tls) {
      router::tls::Trust trust;
      // This is static and starts empty, so a test has to set it before it makes a PC with TLS.
      trust.ca_file = ca_file;
      EXPECT_TRUE(router::tls::connect(s, "localhost", trust, kWait, &error)) << error;
    }
    c = std::make_unique<router::Conversation>(std::move(s), router::Conversation::Side::Pc);
    router::AllocateFields f;
    f.system = "TEST";
    f.user = user;
    f.tp = kProgram;
    // The clock starts after the TLS handshake, so the time taken is that of ALLOCATE and the
    // sign-on only.
    const auto started = std::chrono::steady_clock::now();
    result = c->allocate(f, kWait, prompt);
    took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  }
  // The start-up exchange; the host's reply (empty on failure).
  std::vector<uint8_t> startup() {
    std::vector<uint8_t> reply(64);
    uint8_t what = 0;
    size_t n = 0;
    // The calls depend on their order: send, hand over the turn, then receive. The first one to
    // fail ends the chain, and a reply that is not complete counts as a failure too.
    if (c->send_data(kStartUpMessage.data(), kStartUpMessage.size(), nullptr) != APPC_OK ||
        c->prepare_to_receive() != APPC_OK ||
        c->receive(reply.data(), reply.size(), &what, &n, nullptr, kWait) != APPC_OK || what != APPC_WR_COMPLETE)
      return {};
    // The buffer has 64 bytes, so it is cut to what came in. The callers go by the size.
    reply.resize(n);
    return reply;
  }
  static std::string ca_file;
  std::unique_ptr<router::Conversation> c;
  uint16_t result = 0;
  long long took_ms = 0;
};
std::string SigningPc::ca_file;

TEST_F(SignOn, PasswordsAreCheckedInsideTlsOnly) {
  SigningPc::ca_file = ca_.ca();
  struct Case {
    const char *what;
    bool tls;
    std::string user;                        // of ALLOCATE
    bool prompt;                             // the PC can sign on
    std::string typed_user, typed_password;  // "" password: the user gave none
    // 0 is accepted. Refusals give 2 whatever the reason, so the PC cannot tell an unknown user
    // from a wrong password; the reason is in the host's log only.
    uint16_t expected;
    std::string session_user;  // "" when refused
    std::string logged;
  };
  // The session belongs to the user who signed on, not to the one named in ALLOCATE: NOBODY who
  // signs on as ALICE gets a session of ALICE. An id in lower case is taken as upper case.
  const Case cases[] = {
      {"right password", true, "alice", true, "ALICE", "right horse", 0, "ALICE",
       "sign-on of user 'ALICE' from 127.0.0.1:"},
      {"wrong password", true, "ALICE", true, "ALICE", "wrong horse", 2, "", "refused: wrong password"},
      {"no password given", true, "ALICE", true, "ALICE", "", 2, "", "failed: the PC gave no sign-on"},
      {"a PC that cannot sign on", true, "ALICE", false, "", "", 2, "",
       "refused: a password is needed and the PC cannot give one"},
      {"in the clear", false, "ALICE", true, "ALICE", "right horse", 2, "",
       "refused: a password is needed and the connection is not encrypted"},
      {"a user without a password, over TLS", true, "QUSER", true, "", "", 0, "QUSER", "accepted"},
      {"a user without a password, in the clear", false, "QUSER", false, "", "", 0, "QUSER", "accepted"},
      {"an unknown id signs on as another user", true, "NOBODY", true, "ALICE", "right horse", 0, "ALICE",
       "sign-on of user 'ALICE'"},
      {"an unknown user signs on", true, "", true, "MALLORY", "any", 2, "",
       "sign-on of user 'MALLORY' from 127.0.0.1:"},
      {"an unknown user without sign-on", true, "MALLORY", false, "", "", 2, "", "refused: not in the users file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case, so the log and the list of sessions hold nothing from the case
    // before.
    Host host(options(c.tls));
    int asked = 0;
    const router::SignOnPrompt prompt = [&](router::SignOnFields *f) {
      ++asked;
      f->user = c.typed_user;
      f->password = c.typed_password;
      // False tells the conversation that the user gave no sign-on, which the host logs
      // differently from a wrong password.
      return !c.typed_password.empty();
    };
    SigningPc pc(host.server.port(), c.tls, c.user, c.prompt ? prompt : router::SignOnPrompt());
    EXPECT_EQ(pc.result, c.expected);
    // The password is asked for only where it can be checked, and never
    // sent in the clear.
    EXPECT_EQ(asked, c.tls && c.prompt && !c.typed_user.empty() ? 1 : 0);
    // The delay is due only when a password was sent and refused. MALLORY is one of these cases,
    // so an unknown user has to wait as long as a wrong password does.
    if (asked && !c.typed_password.empty() && c.expected != 0) {
      EXPECT_GE(pc.took_ms, kWrongPasswordDelayMs);
    }
    // An accepted result is not enough: the conversation must also carry the start-up exchange. It
    // is ended here, before the host is stopped for its log.
    if (c.expected == 0) {
      EXPECT_EQ(pc.startup().size(), 10u);
      pc.c->deallocate(0);
    }
    const std::string log = host.stopped_log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // An empty string is found in any log, so only a password that was really typed can be looked
    // for.
    if (!c.typed_password.empty()) {
      EXPECT_EQ(log.find(c.typed_password), std::string::npos) << log;
    }
    // Exactly one session for an accepted user, and none at all after a refusal.
    EXPECT_EQ(host.engine.users(),
              c.session_user.empty() ? std::vector<std::string>() : std::vector<std::string>{c.session_user});
  }
}

// A PC that sends its password without being asked, in the clear, gets no
// conversation, and the password goes nowhere.
TEST_F(SignOn, APasswordOfferedInTheClearIsRefused) {
  // ALICE needs a password and QUSER does not, so the host meets the unasked frame at two
  // different points.
  for (const char *user : {"ALICE", "QUSER"}) {
    SCOPED_TRACE(user);
    Host host(options(false));
    std::string error;
    // The frames are put together by hand on a bare socket, because the conversation class does
    // not ask for a password in the clear and so cannot play this PC.
    router::net::Socket s = router::net::connect_tcp("127.0.0.1", host.server.port(), kWait, &error);
    router::AllocateFields fields;
    fields.system = "TEST";
    fields.user = user;
    fields.tp = kProgram;
    router::SignOnFields sign_on{user, "right horse"};
    std::vector<uint8_t> out;
    const std::vector<uint8_t> allocate = router::allocate_payload(fields);
    const std::vector<uint8_t> password = router::sign_on_payload(sign_on);
    router::append_frame(out, router::kFrameAllocate, allocate.data(), allocate.size(), router::kAllocateCanSignOn);
    router::append_frame(out, router::kFrameSignOn, password.data(), password.size());
    // Both frames go out in one write, so the password is on its way before the host can answer
    // ALLOCATE.
    ASSERT_TRUE(s.write_all(out.data(), out.size()));
    // ALLOCATED 2, or for a user signing on by id an abnormal end at the
    // unasked frame: either way the stream ends without a start-up.
    std::vector<uint8_t> in;
    uint8_t buffer[256];
    // Reads until the host closes the stream, or until nothing has come for kWait.
    while (s.wait_readable(kWait) == 1) {
      const long n = s.read_some(buffer, sizeof buffer);
      if (n <= 0) break;
      in.insert(in.end(), buffer, buffer + n);
    }
    // ALLOCATED takes six bytes, with the frame type in the first and the result in the last. A
    // second frame then starts at 6, and its fifth byte, at 10, tells how the conversation ended.
    ASSERT_GE(in.size(), 6u);
    EXPECT_EQ(in[0], router::kFrameAllocated);
    if (std::string(user) == "ALICE") {
      EXPECT_EQ(in[5], router::kAllocateSecurityError);
    } else {
      ASSERT_GE(in.size(), 11u);
      EXPECT_EQ(in[6], router::kFrameDeallocate);
      EXPECT_EQ(in[10], router::kDeallocateAbend);
    }
    const std::string log = host.stopped_log();
    EXPECT_EQ(log.find("right horse"), std::string::npos) << log;
    // Not even QUSER, who needs no password, gets a session once one was offered in the clear.
    EXPECT_TRUE(host.engine.users().empty());
  }
}

TEST(PasswordHash, IsSaltedAndChecksOnlyTheRightPassword) {
  const std::string a = hash_password("pass word"), b = hash_password("pass word");
  EXPECT_NE(a, b);  // salted
  // The scheme and the number of rounds stand at the front of the hash, so they can be read back
  // when a password is checked.
  EXPECT_EQ(a.rfind("pbkdf2-sha256$600000$", 0), 0u) << a;
  EXPECT_TRUE(password_matches("pass word", a));
  EXPECT_TRUE(password_matches("pass word", b));
  // One character short, one blank too many, another case and nothing at all: the password is
  // compared as it stands, without trimming or folding.
  for (const char *wrong : {"pass wor", "pass word ", "Pass word", ""}) EXPECT_FALSE(password_matches(wrong, a));
  // Any change to a part of the hash makes it another, or no, hash.
  const size_t salt = a.find('$', 15) + 1, key = a.rfind('$') + 1;
  // Here salt is 21: the first dollar sign is at 13, so a search from 15 finds the one at 20,
  // after 600000. The key starts after the last dollar sign.
  std::string changed_salt = a, changed_key = a, fewer_rounds = a;
  // Choosing between A and B makes sure that the character really changes, whatever the random
  // salt begins with.
  changed_salt[salt] = changed_salt[salt] == 'A' ? 'B' : 'A';
  changed_key[key] = changed_key[key] == 'A' ? 'B' : 'A';
  fewer_rounds.replace(fewer_rounds.find("600000"), 6, "599999");
  for (const std::string &h : {changed_salt, changed_key, fewer_rounds}) EXPECT_FALSE(password_matches("pass word", h));
  // These must fail on form alone, with no password at hand: no hash at all, another scheme, a key
  // that is too short, and round counts of 0 and 999999999, which are out of range.
  for (const std::string &bad :
       {std::string(""), std::string("pass word"), "sha1$1$AAAA$" + a.substr(key), a.substr(0, key) + "AAAA",
        "pbkdf2-sha256$0$" + a.substr(salt), "pbkdf2-sha256$999999999$" + a.substr(salt)})
    EXPECT_FALSE(valid_password_hash(bad)) << bad;
}

TEST_F(SignOn, TheUsersFileHoldsIdsWithOptionalHashes) {
  const std::string path = dir_ + "/users";
  std::ofstream(path) << "# who may sign on\nQUSER\n\n  alice   " << alice_hash_ << "  \n";
  std::set<std::string> users;
  std::map<std::string, std::string> passwords;
  std::string error;
  ASSERT_TRUE(load_users(path, &users, &passwords, &error)) << error;
  EXPECT_EQ(users, (std::set<std::string>{"QUSER", "ALICE"}));
  // QUSER has no entry here, not an empty hash. The options of the sign-on tests have the same
  // shape.
  EXPECT_EQ(passwords, (std::map<std::string, std::string>{{"ALICE", alice_hash_}}));

  for (const char *bad : {"QUSER secret\n", "TOOLONGUSERID\n", "ALICE pbkdf2-sha256$600000$AAAA\n"}) {
    std::ofstream(path) << "QUSER\n" << bad;
    users.clear();
    EXPECT_FALSE(load_users(path, &users, &passwords, &error)) << bad;
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
  }
}

TEST_F(SignOn, SettingAPasswordKeepsTheOtherLines) {
  const std::string path = dir_ + "/users-set";
  std::ofstream(path) << "# staff\nQUSER\nalice " << hash_password("old") << "\nBOB\n";
  std::string error;
  // ALICE has to match the line written as "alice". Its spelling stays and only the hash is
  // replaced, while CAROL, who has no line yet, is added at the end.
  ASSERT_TRUE(set_user_password(path, "ALICE", alice_hash_, &error)) << error;
  ASSERT_TRUE(set_user_password(path, "CAROL", alice_hash_, &error)) << error;
  EXPECT_EQ(read_file(path), "# staff\nQUSER\nalice " + alice_hash_ + "\nBOB\nCAROL " + alice_hash_ + "\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The file holds password hashes, so after a change only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A blank inside an id would split it in two when the line is read back, as a blank parts the id
  // from the hash.
  EXPECT_FALSE(set_user_password(path, "NOT VALID", alice_hash_, &error));
}

TEST_F(SignOn, TarnhostPasswdWritesAHashOfWhatItRead) {
  const std::string path = dir_ + "/users-passwd";
  std::ofstream(path) << "QUSER\n";
  // This runs the built program through the shell. Its error output goes to a file, both to
  // explain a failure and to be searched for the password below.
  const std::string command = std::string(TARNHOST_PATH) + " passwd --users " + path + " Dave 2>" + dir_ + "/err";
  // Opened for writing, the pipe is the program's standard input, so the password is not among its
  // arguments.
  std::FILE *p = popen(command.c_str(), "w");
  ASSERT_NE(p, nullptr);
  std::fputs("tiger lily\n", p);
  // pclose waits for the program to end, so the users file is complete before it is loaded.
  ASSERT_EQ(pclose(p), 0) << read_file(dir_ + "/err");
  std::set<std::string> users;
  std::map<std::string, std::string> passwords;
  std::string error;
  ASSERT_TRUE(load_users(path, &users, &passwords, &error)) << error;
  EXPECT_EQ(users, (std::set<std::string>{"QUSER", "DAVE"}));
  ASSERT_EQ(passwords.count("DAVE"), 1u);
  EXPECT_TRUE(password_matches("tiger lily", passwords["DAVE"]));
  // One word of the password is looked for, so a part of it left in the file would be found as
  // well.
  EXPECT_EQ(read_file(path).find("tiger"), std::string::npos);
  EXPECT_EQ(read_file(dir_ + "/err").find("tiger"), std::string::npos);
}

}  // namespace
}  // namespace tarn::host
