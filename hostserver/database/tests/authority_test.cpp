// Authorities kept in the catalogue: a database made before they existed
// gains them when it is opened, and keeps every object open as before.
#include "host_fixture.h"

namespace tarn::host::db::test {
namespace {

TEST(AuthorityCatalogue, AnOlderDatabaseGainsOwnersAndPublicAuthorities) {
  const std::string dir = make_temp_folder("authority-test");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/old.db";
  {
    Db old;
    std::string error;
    ASSERT_TRUE(old.open(path, true, &error)) << error;
    // The catalogue as it was, with one library and one file.
    old.exec(
        "CREATE TABLE tarn_library(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
        " text TEXT NOT NULL DEFAULT '', portion INTEGER NOT NULL DEFAULT 0, position INTEGER);"
        "CREATE TABLE tarn_file(id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL,"
        " name TEXT NOT NULL, source INTEGER NOT NULL, text TEXT NOT NULL DEFAULT '',"
        " pubaut TEXT NOT NULL DEFAULT '*CHANGE', created TEXT NOT NULL, UNIQUE(library_id, name));"
        "INSERT INTO tarn_library(name, portion, position) VALUES('SALES', 2, 1);"
        "INSERT INTO tarn_file(library_id, name, source, pubaut, created) VALUES(1, 'ITEM', 0, '*USE', 'then');");
  }
  std::string error;
  ASSERT_TRUE(prepare_database(path, false, &error)) << error;
  Db db;
  ASSERT_TRUE(db.open(path, false, &error)) << error;
  Catalogue c(db);
  const std::optional<Library> lib = c.library("SALES");
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->owner, "");
  EXPECT_EQ(lib->pubaut, "*CHANGE");
  const std::optional<FileInfo> file = c.file("SALES", "ITEM");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->owner, "");
  c.check_authority_of("quser");
  EXPECT_EQ(c.authority(*lib), Authority::kChange);
  EXPECT_EQ(c.authority(*file), Authority::kUse);
  c.grant("SALES/ITEM", "QUSER", Authority::kAll);
  EXPECT_EQ(c.authority(*file), Authority::kAll);
  // Opening it again changes nothing more.
  ASSERT_TRUE(prepare_database(path, false, &error)) << error;
  EXPECT_EQ(c.authority(*file), Authority::kAll);
  remove_folder(dir);
}

}  // namespace
}  // namespace tarn::host::db::test
