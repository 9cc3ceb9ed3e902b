// A private cluster with the sample database loaded, and sessions of the
// PostgreSQL engine on it; the reply helpers are those of the SQLite tests.
#ifndef TARN_HOSTSERVER_PG_TESTS_PG_FIXTURE_H
#define TARN_HOSTSERVER_PG_TESTS_PG_FIXTURE_H

#include "host_fixture.h"
#include "pg_cluster.h"
#include "pg_engine.h"

namespace tarn::host::pg::test {

using namespace db::test;

class PgDb : public HostDb {
 protected:
  void SetUp() override {
    HostDb::SetUp();
    std::string error;
    ASSERT_TRUE(cluster_.start(&error)) << error;
    if (load_sample_) {
      ASSERT_TRUE(cluster_.run_file(TARN_PG_SAMPLE, &error)) << error;
    }
  }
  void TearDown() override {
    pg_sessions_.clear();
    pg_engine_.reset();
    cluster_.stop();
    HostDb::TearDown();
  }
  Session &pg_session(uint16_t level = 0x1414) {
    if (!pg_engine_) {
      std::string error;
      pg_engine_ = open_pg_engine(cluster_.conninfo(), DatabaseOptions(), &error);
      EXPECT_TRUE(pg_engine_) << error;
    }
    pg_sessions_.push_back(pg_engine_->open_session({"S1", "QUSER", level, 0x1414}));
    return *pg_sessions_.back();
  }
  // The rows of a listing or a download of character fields only, each
  // record as text (the record length given).
  static std::vector<std::string> text_rows(const Reply &r, size_t length) {
    std::vector<std::string> out;
    for (size_t i = 0; i + length <= r.data.size(); i += length) out.push_back(ansi(&r.data[i], length));
    return out;
  }

  bool load_sample_ = true;  // the sample database tarnhost did not create
  PgCluster cluster_;
  std::unique_ptr<StatementEngine> pg_engine_;
  std::vector<std::unique_ptr<Session>> pg_sessions_;
};

// The messages of a reply in hexadecimal, one a line, for readable differences.
inline std::string hex_lines(const std::vector<Bytes> &messages) {
  std::string out;
  for (const Bytes &m : messages) {
    for (const uint8_t b : m) {
      out += "0123456789ABCDEF"[b >> 4];
      out += "0123456789ABCDEF"[b & 15];
    }
    out += "\n";
  }
  return out;
}

}  // namespace tarn::host::pg::test

#endif
