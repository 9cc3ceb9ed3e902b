#!/usr/bin/env bash
# The host server for the file browser's long lists: the demonstration
# database with a library BULK of 3,000 files (F0001 to F3000, one field
# each), copied from one file the host created, so the fixture starts in
# a moment.
#   bulk_host.sh start|stop TARNHOST FOLDER
set -euo pipefail
command=$1 tarnhost=$2 folder=$3
fixture=$(dirname "$0")/../../../core/tests/win32/host_fixture.sh
"$fixture" "$command" "$tarnhost" "$folder"
[ "$command" = start ] || exit 0
db=$folder/demo.db
"$tarnhost" create-library --db "$db" BULK --text "Three thousand files" >/dev/null
"$tarnhost" create-file --db "$db" BULK/F0001 'CODE:CHAR(5)' --text "File 1" >/dev/null
sqlite3 "$db" "
  WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3000),
       first(id, library_id, source, pubaut, created) AS (
         SELECT f.id, f.library_id, f.source, f.pubaut, f.created FROM tarn_file f
         JOIN tarn_library l ON l.id = f.library_id WHERE l.name = 'BULK' AND f.name = 'F0001')
  INSERT INTO tarn_file(library_id, name, source, text, pubaut, created)
    SELECT library_id, printf('F%04d', i), source, 'File ' || i, pubaut, created FROM n, first;
  INSERT INTO tarn_field
    SELECT g.id, d.pos, d.name, d.type, d.length, d.digits, d.scale, d.varying, d.nullable, d.text
    FROM tarn_file g JOIN tarn_library l ON l.id = g.library_id AND l.name = 'BULK'
    JOIN tarn_field d ON d.file_id = (SELECT f.id FROM tarn_file f WHERE f.library_id = l.id AND f.name = 'F0001')
    WHERE g.name <> 'F0001';"
