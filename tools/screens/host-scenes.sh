# Sourced by make-screens.sh: the demonstration host the browser pictures
# (program/dialogs/tests/win32/browse_screens.cpp) are filled from, served
# while the pictures are taken, its port in $exchange/host/port.
screen_host=$exchange/host
"$TARN_ROOT/program/core/tests/win32/host_fixture.sh" start "$TARN_BUILD/native/bin/tarnhost" "$screen_host"
trap '"$TARN_ROOT/program/core/tests/win32/host_fixture.sh" stop "$TARN_BUILD/native/bin/tarnhost" "$screen_host"; restore' EXIT
