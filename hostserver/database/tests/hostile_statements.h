// Statements written to break the host, over SALES/CUST of the hostile
// tests (CUSTNO, NAME, SINCE, BIG; two records): each with the report it
// answers, or the records of its reply.
#ifndef TARN_HOSTSERVER_DATABASE_TESTS_HOSTILE_STATEMENTS_H
#define TARN_HOSTSERVER_DATABASE_TESTS_HOSTILE_STATEMENTS_H

#include <string>
#include <vector>

namespace tarn::host::db::test {

inline std::string repeated(const std::string &piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

struct HostileCase {
  std::string statement;
  const char *id;  // of the status report; "" for a reply with records
  size_t records;
};

inline std::vector<HostileCase> hostile_statements() {
  const std::string where = "SELECT CUSTNO FROM SALES/CUST WHERE ";
  std::string groups = "(CUSTNO = 1)";
  for (int i = 0; i < 24; ++i) groups = "(" + groups + " AND CUSTNO > 0)";
  return {
      {where + "CUSTNO = " + std::string(1500, '-') + "1", "IWS9840", 0},
      {where + std::string(1800, '(') + "CUSTNO = 1" + std::string(1800, ')'), "IWS9840", 0},
      {"SELECT " + repeated("ABS(", 500) + "CUSTNO" + std::string(500, ')') + " FROM SALES/CUST", "IWS9840", 0},
      {"SELECT CUSTNO" + repeated(" + CUSTNO", 1999) + " FROM SALES/CUST", "IWS9840", 0},
      {where + repeated("NOT ", 4000) + "CUSTNO = 1", "IWS9840", 0},
      {where + std::string(32000, '('), "IWS9840", 0},
      {where + "CUSTNO IN (" + repeated("1, ", 4999) + "2)", "", 2},
      {where + groups, "", 1},
      {where + "'" + std::string(40, 'a') + "' LIKE '%a%a%a%a%a%a%a%a%b'", "", 0},
      {where + "NAME LIKE '" + repeated("%a", 40) + "'", "", 1},
      {"SELECT " + repeated("CHAR(TIME(", 12) + "'10:00:00'" + repeated(") USA)", 12) + " FROM SALES/CUST", "IWS9840",
       0},
      {"SELECT " + std::string(30000, 'X') + " FROM SALES/CUST", "IWS9804", 0},
  };
}

}  // namespace tarn::host::db::test

#endif
