/*
 * Carries out the administration commands of tarnhost: creating libraries, files and members,
 * loading and dumping CSV, granting and revoking authorities, and building the demonstration
 * database. The command word is checked first, then the remaining arguments are sorted into an
 * Args, and run works on the database file itself or hands the command to run_on_pg when a
 * PostgreSQL connection is given. Both ways share the helpers for names, field specifications and
 * grants, so these are read alike for either database. The helpers report bad input by return
 * value or by throwing HostError, and both end as one line on standard error and exit status 1.
 */
#include "admin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "csv.h"
#include "database_engine.h"
#include "demo_db.h"
#include "host_error.h"
#include "pg_admin.h"
#include "sql.h"

namespace tarn::host {
namespace {

using namespace db;

// Covers the whole program, so it also shows serve, passwd and --version, which admin_command does
// not take. A command added here for this code must also go into kCommands and into both run and
// run_on_pg.
const char kUsage[] =
    "usage: tarnhost serve {--db FILE | --pg CONNINFO} [--config FILE] [OPTION...]\n"
    "                      (tarnhost serve --help: the options)\n"
    "       tarnhost --version\n"
    "       tarnhost passwd --users FILE USER\n"
    "       tarnhost create-library --db FILE LIB [--text TEXT] [--list user|system|none]\n"
    "       tarnhost create-file --db FILE LIB/FILE FIELD... [--text TEXT]\n"
    "       tarnhost create-file --db FILE LIB/FILE --source RCDLEN [--text TEXT]\n"
    "           FIELD is NAME:TYPE[(LENGTH[,SCALE])][:NULL], TYPE one of CHAR VARCHAR HEX VARHEX\n"
    "           BINARY(2|4[,SCALE]) ZONED(DIGITS[,SCALE]) PACKED(DIGITS[,SCALE]) DATE TIME TIMESTAMP\n"
    "       tarnhost create-member --db FILE LIB/FILE(MEMBER) [--text TEXT]\n"
    "       tarnhost load --db FILE LIB/FILE[(MEMBER)] CSVFILE\n"
    "       tarnhost dump --db FILE LIB/FILE[(MEMBER)] [CSVFILE]\n"
    "       tarnhost grant --db FILE OBJECT USER AUTHORITY\n"
    "       tarnhost revoke --db FILE OBJECT USER AUTHORITY\n"
    "           OBJECT is LIB or LIB/FILE, USER a user id or *PUBLIC (the public authority),\n"
    "           AUTHORITY *ALL, *CHANGE, *USE or *EXCLUDE; revoke takes AUTHORITY and those above it\n"
    "       tarnhost demo-db FILE [--records N]\n"
    "  The commands but passwd also take --pg CONNINFO (or TARNHOST_PG in the environment) in\n"
    "  place of --db FILE, and demo-db --pg CONNINFO builds the demonstration there.\n";

// An empty db, pg or records means that the option was not given, and source 0 means an ordinary
// file. The operands after the command word stay in positional in the order typed, and each
// command checks their number itself.
struct Args {
  std::string db, pg, text, list = "user", records;
  int source = 0;
  std::vector<std::string> positional;
};

// Starts at 2 because argv[1] is the command word. Options and operands may be mixed in any order,
// and a repeated option replaces the earlier value. Options are not matched to the command here:
// one that a command has no use for is accepted and left unread.
bool parse_args(int argc, char **argv, Args *a, std::string *error) {
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    // Moves i on to the value, so the loop does not look at it again: after --text, the word --db
    // is taken as the text and not as an option.
    auto value = [&](std::string *out) {
      if (i + 1 >= argc) {
        *error = s + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (s == "--db") {
      if (!value(&a->db)) return false;
    } else if (s == "--pg") {
      if (!value(&a->pg)) return false;
    } else if (s == "--text") {
      if (!value(&a->text)) return false;
    } else if (s == "--list") {
      if (!value(&a->list)) return false;
    } else if (s == "--records") {
      if (!value(&a->records)) return false;
    } else if (s == "--source") {
      if (!value(&v)) return false;
      a->source = std::atoi(v.c_str());
    } else if (s.size() > 2 && s[0] == '-' && s[1] == '-') {
      *error = "unknown option " + s;
      return false;
    } else {
      // Only words that begin with two dashes and have something after them are refused as
      // options, so a word such as -x counts as an operand.
      a->positional.push_back(s);
    }
  }
  return true;
}

// LIB/FILE(MEMBER) with the member optional.
void split_name(const std::string &text, std::string *lib, std::string *file, std::string *member) {
  // Names are folded to upper case before they are split, while the messages quote the name as
  // typed. For lib/file(mbr), rest is FILE(MBR) with the parenthesis at 4, so the member is the 9
  // - 4 - 2 = 3 characters from position 5, MBR.
  const std::string t = upper(text);
  const size_t slash = t.find('/');
  if (slash == std::string::npos) throw HostError("name " + text + " needs LIBRARY/FILE");
  *lib = t.substr(0, slash);
  std::string rest = t.substr(slash + 1);
  // An empty member tells the caller that none was named; create-member refuses that, while load
  // and dump pass it on.
  member->clear();
  const size_t paren = rest.find('(');
  if (paren != std::string::npos) {
    if (rest.back() != ')') throw HostError("name " + text + " is not valid");
    *member = rest.substr(paren + 1, rest.size() - paren - 2);
    rest = rest.substr(0, paren);
  }
  *file = rest;
}

// Reads one FIELD operand. AMT:ZONED(5,2):NULL splits into three parts and gives the name AMT, 5
// digits, scale 2, length 5 and a nullable field.
FieldDef parse_field(const std::string &spec) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one step past the last character so that the last part is closed without a colon after
  // it; the size test must come first.
  for (size_t i = 0; i <= spec.size(); ++i)
    if (i == spec.size() || spec[i] == ':') {
      parts.push_back(spec.substr(start, i - start));
      start = i + 1;
    }
  // Once this has passed, a third part can only be NULL, so counting the parts is enough to set
  // nullable below.
  if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && upper(parts[2]) != "NULL"))
    throw HostError("field " + spec + " is not NAME:TYPE[(LENGTH[,SCALE])][:NULL]");
  FieldDef f;
  f.name = upper(parts[0]);
  f.nullable = parts.size() == 3;
  std::string type = upper(parts[1]);
  int a = 0, b = 0;
  const size_t paren = type.find('(');
  if (paren != std::string::npos) {
    // One number is enough: sscanf returns 1 for (6) and leaves the scale b at 0, and 2 for (5,2).
    if (type.back() != ')' || std::sscanf(type.c_str() + paren + 1, "%d,%d", &a, &b) < 1)
      throw HostError("field " + spec + ": length not valid");
    type = type.substr(0, paren);
  }
  bool varying = false;
  if (!parse_type_name(type, &f.type, &varying)) throw HostError("field " + spec + ": unknown type " + type);
  f.varying = varying;
  switch (f.type) {
    case kChar:
    case kHex:
      f.length = a;
      break;
    case kBinary:
      f.length = a;
      // The operand of BINARY is a length in bytes, so the digits are derived from it. ZONED and
      // PACKED go the other way: their operand is the digits, and the length follows from those.
      f.digits = binary_digits(a);
      f.scale = b;
      break;
    case kZoned:
    case kPacked:
      f.digits = a;
      f.scale = b;
      f.length = f.type == kZoned ? a : packed_bytes(a);
      break;
    default:
      break;
  }
  return f;
}

// Returns the exit status so that a caller can report and leave in one statement.
int fail(const std::string &message) {
  std::fprintf(stderr, "tarnhost: %s\n", message.c_str());
  return 1;
}

// Any other word gives kUser, so callers check the value of --list before they come here.
ListPortion list_portion(const std::string &list) {
  return list == "system" ? ListPortion::kSystem : list == "none" ? ListPortion::kNone : ListPortion::kUser;
}

// A file's fields from the command line: a source file's, or FIELD...
std::vector<FieldDef> command_fields(const Args &a) {
  const std::vector<std::string> &p = a.positional;
  std::vector<FieldDef> fields;
  if (a.source) {
    // The one operand allowed is LIB/FILE itself, as the fields of a source file come from
    // source_fields.
    if (p.size() != 1) throw HostError("a source file takes no field list");
    if (a.source < 13) throw HostError("--source needs a record length of 13 or more");
    return source_fields(a.source);
  }
  for (size_t i = 1; i < p.size(); ++i) fields.push_back(parse_field(p[i]));
  return fields;
}

// OBJECT USER AUTHORITY of grant and revoke.
struct Grant {
  std::string object, user;
  Authority authority = Authority::kExclude;
};
// What is wrong with them, "" when nothing.
std::string parse_grant(const std::string &command, const std::vector<std::string> &p, Grant *g) {
  // The returned text is the whole message for fail. The user is folded to upper case before the
  // comparison with kPublicUser, which is let through without having to be a valid user id.
  if (p.size() != 3) return command + " needs OBJECT USER AUTHORITY";
  if (!parse_authority(p[2], &g->authority)) return "AUTHORITY is *ALL, *CHANGE, *USE or *EXCLUDE";
  g->object = upper(p[0]);
  g->user = upper(p[1]);
  if (g->user != kPublicUser && !valid_user_id(g->user)) return p[1] + " is not a user id";
  return "";
}

// PgError is caught in here because admin_command does not handle it; a HostError from the helpers
// passes through to there.
int run_on_pg(const std::string &command, const Args &a) {
  admin::PgAdmin pg;
  std::string error;
  if (!pg.open(a.pg, &error)) return fail("cannot connect to the PostgreSQL database: " + error);
  const std::vector<std::string> &p = a.positional;
  try {
    if (command == "demo-db") {
      if (!p.empty()) return fail("demo-db --pg takes no FILE");
      const long records = a.records.empty() ? 10000 : std::atol(a.records.c_str());
      if (records < 0) return fail("--records must be 0 or more");
      pg.demo(records);
      return 0;
    }
    if (command == "grant" || command == "revoke") {
      Grant g;
      if (const std::string why = parse_grant(command, p, &g); !why.empty()) return fail(why);
      if (command == "grant")
        pg.grant(g.object, g.user, g.authority);
      else
        pg.revoke(g.object, g.user, g.authority);
      return 0;
    }
    if (command == "create-library") {
      if (p.size() != 1) return fail("create-library needs one LIB");
      if (a.list != "system" && a.list != "none" && a.list != "user") return fail("--list is user, system or none");
      pg.create_library(upper(p[0]), a.text, list_portion(a.list));
      return 0;
    }
    // The commands above take operands of other forms and must return before this point, since
    // split_name throws on a name without a slash.
    if (p.empty()) return fail(command + " needs LIB/FILE");
    std::string lib, file, member;
    split_name(p[0], &lib, &file, &member);
    if (command == "create-file") {
      pg.create_file(lib, file, a.source != 0, a.text, command_fields(a));
      return 0;
    }
    if (command == "create-member") {
      if (member.empty()) return fail("create-member needs LIB/FILE(MEMBER)");
      pg.create_member(lib, file, member, a.text);
      return 0;
    }
    if (command == "load") {
      if (p.size() != 2) return fail("load needs LIB/FILE[(MEMBER)] CSVFILE");
      std::ifstream in(p[1], std::ios::binary);
      if (!in) return fail("cannot read " + p[1]);
      const long n = pg.load(lib, file, member, in);
      std::fprintf(stderr, "tarnhost: %ld records loaded into %s/%s\n", n, lib.c_str(), file.c_str());
      return 0;
    }
    if (command == "dump") {
      if (p.size() > 2) return fail("dump needs LIB/FILE[(MEMBER)] [CSVFILE]");
      if (p.size() == 2) {
        std::ofstream out(p[1], std::ios::binary);
        if (!out) return fail("cannot write " + p[1]);
        pg.dump(lib, file, member, out);
        return out.good() ? 0 : fail("cannot write " + p[1]);
      }
      pg.dump(lib, file, member, std::cout);
      return 0;
    }
  } catch (const pg::PgError &e) {
    return fail("database error: " + e.message);
  }
  return fail("unknown command " + command);
}

int run(const std::string &command, const Args &a) {
  // The environment counts only when neither option was given, so --db on the command line wins
  // over TARNHOST_PG.
  if (a.pg.empty() && a.db.empty() && std::getenv("TARNHOST_PG")) {
    Args with = a;
    with.pg = std::getenv("TARNHOST_PG");
    return run(command, with);
  }
  if (!a.pg.empty()) {
    if (!a.db.empty()) return fail(command + " takes one of --db and --pg");
    return run_on_pg(command, a);
  }
  // Comes before the test for --db because demo-db names its file as an operand.
  if (command == "demo-db") {
    if (a.positional.size() != 1) return fail("demo-db needs one FILE");
    const long records = a.records.empty() ? 10000 : std::atol(a.records.c_str());
    if (records < 0) return fail("--records must be 0 or more");
    std::string error;
    if (!admin::build_demo_db(a.positional[0], records, &error)) return fail(error);
    return 0;
  }
  if (a.db.empty()) return fail(command + " needs --db FILE");
  std::string error;
  if (!prepare_database(a.db, true, &error)) return fail(error);
  Db db;
  if (!db.open(a.db, false, &error)) return fail(error);
  Catalogue c(db);
  const std::vector<std::string> &p = a.positional;
  if (command == "create-library") {
    if (p.size() != 1) return fail("create-library needs one LIB");
    if (a.list != "system" && a.list != "none" && a.list != "user") return fail("--list is user, system or none");
    c.create_library(upper(p[0]), a.text, list_portion(a.list));
    return 0;
  }
  if (command == "grant" || command == "revoke") {
    Grant g;
    if (const std::string why = parse_grant(command, p, &g); !why.empty()) return fail(why);
    if (command == "grant")
      c.grant(g.object, g.user, g.authority);
    else
      c.revoke(g.object, g.user, g.authority);
    return 0;
  }
  if (p.empty()) return fail(command + " needs LIB/FILE");
  std::string lib, file, member;
  split_name(p[0], &lib, &file, &member);
  if (command == "create-file") {
    // The fields are parsed before the transaction begins, so a bad FIELD ends the command with no
    // transaction open. The commit is reached only when create_file has returned without throwing.
    const std::vector<FieldDef> fields = command_fields(a);
    Transaction tx(db);
    c.create_file(lib, file, a.source != 0, a.text, "*CHANGE", fields);
    tx.commit();
    return 0;
  }
  if (command == "create-member") {
    if (member.empty()) return fail("create-member needs LIB/FILE(MEMBER)");
    c.create_member(c.resolve_file(lib, file), member, a.text);
    return 0;
  }
  // Only load and dump get this far, and both need a file and a member that can be resolved.
  const FileInfo f = c.resolve_file(lib, file);
  const MemberInfo m = c.resolve_member(f, member);
  if (command == "load") {
    if (p.size() != 2) return fail("load needs LIB/FILE[(MEMBER)] CSVFILE");
    std::ifstream in(p[1], std::ios::binary);
    if (!in) return fail("cannot read " + p[1]);
    const long n = admin::load_csv(db, f, m, in);
    // Shows the name of the resolved member, which tells the user where the records went when no
    // member was typed.
    std::fprintf(stderr, "tarnhost: %ld records loaded into %s(%s)\n", n, f.qualified().c_str(), m.name.c_str());
    return 0;
  }
  if (command == "dump") {
    if (p.size() > 2) return fail("dump needs LIB/FILE[(MEMBER)] [CSVFILE]");
    if (p.size() == 2) {
      std::ofstream out(p[1], std::ios::binary);
      if (!out) return fail("cannot write " + p[1]);
      admin::dump_csv(db, f, m, out);
      return out.good() ? 0 : fail("cannot write " + p[1]);
    }
    // Messages go to standard error throughout, so standard output carries only the CSV and can be
    // piped.
    admin::dump_csv(db, f, m, std::cout);
    return 0;
  }
  return fail("unknown command " + command);
}

}  // namespace

// Returns 0 when the command succeeded, 1 when it failed and 2 when the command word is absent or
// unknown. Help that was asked for goes to standard output; usage shown for a mistake goes to
// standard error.
int admin_command(int argc, char **argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  // Checked before the arguments are parsed and a database is opened, so a mistyped command
  // touches nothing.
  static const char *const kCommands[] = {"create-library", "create-file", "create-member", "load",
                                          "dump",           "grant",       "revoke",        "demo-db"};
  bool known = false;
  for (const char *k : kCommands) known = known || command == k;
  if (!known) {
    std::fprintf(stderr, "tarnhost: unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  }
  Args a;
  std::string error;
  if (!parse_args(argc, argv, &a, &error)) return fail(error);
  // Errors thrown while a command runs become its message and status here. Another exception type
  // would need its own handler, here or in run_on_pg.
  try {
    return run(command, a);
  } catch (const HostError &e) {
    return fail(e.what());
  } catch (const SqlError &e) {
    return fail(std::string("database error: ") + e.what());
  }
}

}  // namespace tarn::host
