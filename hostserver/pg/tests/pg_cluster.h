// A private PostgreSQL cluster for a test: initdb into a new folder under
// the working directory (the build folder), a Unix socket of its own and no
// TCP, stopped and removed at the end. The server tools refuse root, so
// under root they run as the unprivileged postgres user.
#ifndef TARN_HOSTSERVER_PG_TESTS_PG_CLUSTER_H
#define TARN_HOSTSERVER_PG_TESTS_PG_CLUSTER_H

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pg_connection.h"
#include "temp_folder.h"

namespace tarn::host::pg::test {

class PgCluster {
 public:
  PgCluster() = default;
  PgCluster(const PgCluster &) = delete;
  PgCluster &operator=(const PgCluster &) = delete;
  ~PgCluster() { stop(); }

  // false with *error when the cluster cannot be made or started.
  bool start(std::string *error) {
    char pattern[] = "pg-XXXXXX";
    if (!mkdtemp(pattern)) return fail("cannot make a folder for the cluster", error);
    char *full = realpath(pattern, nullptr);
    dir_ = full ? full : pattern;
    free(full);
    std::system(("mkdir -p '" + dir_ + "/sock' && chmod 755 '" + dir_ + "'").c_str());
    if (getuid() == 0) {
      const passwd *pw = getpwnam("postgres");
      if (!pw) return fail("no postgres user to run the server as", error);
      if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
          chown((dir_ + "/sock").c_str(), pw->pw_uid, pw->pw_gid) != 0)
        return fail("cannot give the cluster's folder to postgres", error);
    }
    if (!tool("initdb -D '" + dir_ + "/data' -A trust -U postgres --no-sync -E UTF8 --locale=C >'" + dir_ +
              "/initdb.log' 2>&1"))
      return fail("initdb failed: see " + dir_ + "/initdb.log", error);
    started_ =
        tool("pg_ctl -D '" + dir_ + "/data' -o \"-k '" + dir_ +
             "/sock' -p 5432 -c listen_addresses= -c fsync=off\" -l '" + dir_ + "/server.log' -w start >/dev/null");
    if (!started_) return fail("the server did not start: see " + dir_ + "/server.log", error);
    return true;
  }

  std::string conninfo(const std::string &dbname = "postgres", const std::string &user = "postgres") const {
    return "host=" + dir_ + "/sock port=5432 user=" + user + " dbname=" + dbname;
  }
  const std::string &folder() const { return dir_; }

  // Runs SQL (several statements) as the superuser; false with the error.
  bool run(const std::string &sql, std::string *error, const std::string &dbname = "postgres") const {
    PgConn c;
    if (!c.connect(conninfo(dbname), error)) return false;
    try {
      c.exec_script(sql);
    } catch (const PgError &e) {
      *error = e.message;
      return false;
    }
    return true;
  }
  bool run_file(const std::string &path, std::string *error, const std::string &dbname = "postgres") const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return run(text.str(), error, dbname);
  }

  // Stops the server (the database goes away) and removes the cluster.
  void stop() {
    if (started_) tool("pg_ctl -D '" + dir_ + "/data' -m fast -w stop >/dev/null 2>&1");
    started_ = false;
    if (!dir_.empty()) remove_folder(dir_);
    dir_.clear();
  }
  // Starts the server again after kill_server.
  bool restart() {
    started_ =
        tool("pg_ctl -D '" + dir_ + "/data' -o \"-k '" + dir_ +
             "/sock' -p 5432 -c listen_addresses= -c fsync=off\" -l '" + dir_ + "/server.log' -w start >/dev/null");
    return started_;
  }
  // Stops the server only, at once, as if it failed.
  void kill_server() {
    if (started_) tool("pg_ctl -D '" + dir_ + "/data' -m immediate -w stop >/dev/null 2>&1");
    started_ = false;
  }

 private:
  static bool fail(const std::string &why, std::string *error) {
    *error = why;
    return false;
  }
  static bool tool(const std::string &command) {
    const std::string line = std::string(TARN_PG_BIN) + "/" + command;
    const std::string run = getuid() == 0 ? "runuser -u postgres -- sh -c \"" + escaped(line) + "\"" : line;
    return std::system(run.c_str()) == 0;
  }
  static std::string escaped(const std::string &s) {
    std::string out;
    for (const char c : s) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
      out += c;
    }
    return out;
  }
  std::string dir_;
  bool started_ = false;
};

}  // namespace tarn::host::pg::test

#endif
