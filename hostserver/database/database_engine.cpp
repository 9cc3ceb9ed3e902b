#include "database_engine.h"

#include "status_report.h"

namespace tarn::host {
namespace {

// Answers every statement with a status report until the statements are served.
class StatusOnlySession : public Session {
 public:
  void statement(const uint8_t *, size_t, ReplyChannel &reply) override {
    const std::vector<uint8_t> report = status_report(12544, "IWS0001 Statement not supported.");
    reply.send(report.data(), report.size());
  }
  std::vector<uint8_t> data(const uint8_t *, size_t) override { return {}; }
  void end_statement() override {}
  void end_conversation() override {}
};

class StatusOnlyEngine : public StatementEngine {
 public:
  std::unique_ptr<Session> open_session(const SessionInfo &) override {
    return std::make_unique<StatusOnlySession>();
  }
};

}  // namespace

std::unique_ptr<StatementEngine> open_database_engine(const std::string &, const DatabaseOptions &,
                                                      std::string *) {
  return std::make_unique<StatusOnlyEngine>();
}

}  // namespace tarn::host
