#!/usr/bin/env bash
# scripts/check-test-only passes when only the tests call a function named
# ...ForTesting and the program merely declares and defines it, and fails,
# naming file and line, once the program calls it; the other way, once a
# function or signal the program declares is reached by the tests alone; and
# once the program reads an environment variable that neither the user is
# told of nor a test sets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p scripts application/Views tests core
cp "$root/scripts/check-test-only" scripts/
cat > application/Views/Panel.h <<'H'
class QLineEdit;
class Panel {
public:
    QLineEdit* fieldForTesting() const; // kept for the tests
    bool
    busyForTesting() const;
};
H
cat > application/Views/Panel.cpp <<'C'
#include "Panel.h"
QLineEdit* Panel::fieldForTesting() const { return field_; }
bool Panel::busyForTesting() const {
    // a comment may mention fieldForTesting() freely
    return qDebug() << "busyForTesting()", busy_;
}
C
cat > tests/PanelTest.cpp <<'T'
void test() { Panel p; p.fieldForTesting()->setText("x"); QVERIFY(!p.busyForTesting()); }
T

expect() { # expect <status> <what> [text in stderr]
  local status=0
  python3 scripts/check-test-only 2>err || status=$?
  if [ "$status" != "$1" ] || { [ -n "${3:-}" ] && ! grep -qF -- "$3" err; }; then
    echo "FAIL: $2: exit $status (wanted $1), stderr:"; cat err; exit 1
  fi
  echo "ok: $2"
}

expect 0 "declarations, definitions and test calls pass"

cat > core/Use.cpp <<'C'
void show(Panel& panel) {
    auto* field = panel.fieldForTesting();
}
C
expect 1 "a call from the program is named" "core/Use.cpp:2"

printf 'void f(Panel* p) {\n    if (p->busyForTesting())\n        return;\n}\n' > core/Use.cpp
expect 1 "a call through a pointer is named" "core/Use.cpp:2"

printf 'int Panel::f() {\n    return\n        busyForTesting();\n}\nauto g = &Panel::fieldForTesting;\n' > core/Use.cpp
expect 1 "a call on a line of its own is named" "core/Use.cpp:3"
grep -qF "core/Use.cpp:5" err || { echo "FAIL: taking the address was not named"; cat err; exit 1; }
echo "ok: taking its address is named"

# The other way: what only the tests reach must say so.
rm -f core/Use.cpp
cat > application/Views/Meter.h <<'H'
class Meter : public QObject {
    Q_OBJECT
public:
    int level() const;
    void paintEvent(QPaintEvent* event) override;
    int peakForTesting() const;
signals:
    void levelChanged(int level);
    void peaked();
};
H
cat > application/Views/Meter.cpp <<'C'
#include "Meter.h"
int Meter::level() const { return 1; }
void Meter::paintEvent(QPaintEvent*) { emit levelChanged(level()); emit peaked(); }
void show(Meter& meter) { QObject::connect(&meter, &Meter::peaked, [] {}); }
C
cat > tests/MeterTest.cpp <<'T'
void test() { Meter m; m.paintEvent(nullptr); QSignalSpy s(&m, &Meter::peaked); m.peakForTesting(); }
T
expect 0 "what the program reaches, overrides and marked functions pass"

printf 'void more() { Meter m; m.level(); }\n' >> tests/MeterTest.cpp
sed -i 's/^void Meter::paintEvent(QPaintEvent\*) { emit levelChanged(level());/void Meter::paintEvent(QPaintEvent*) { emit levelChanged(1);/' application/Views/Meter.cpp
expect 1 "a function only the tests call is named" "Meter.h:4: only the tests reach the function level"

sed -i 's/emit levelChanged(1);/emit levelChanged(level());/' application/Views/Meter.cpp
printf 'void spy() { Meter m; QSignalSpy s(&m, &Meter::levelChanged); }\n' >> tests/MeterTest.cpp
expect 1 "a signal only the tests connect to is named" "only the tests connect to the signal levelChanged"

# Switches read from the environment: the platform's, the user's (README.md)
# and the tests' seams pass; one nobody tells of or sets is named.
printf 'void more() { Meter m; m.level(); }\n' > tests/MeterTest.cpp
printf 'Set TESSIK_HOME to move it.\n' > README.md
printf 'qputenv("TESSIK_SEAM", "1");\n' > tests/SeamTest.cpp
cat > application/Views/Switches.cpp <<'C'
bool a() { return qEnvironmentVariableIsSet("XDG_SESSION_TYPE"); }
QString b() { return qEnvironmentVariable("TESSIK_HOME"); }
QString c() { return qEnvironmentVariable(QStringLiteral("TESSIK_SEAM")); }
C
expect 0 "the platform's, the user's and a test's variables pass"
printf 'bool d() { return qEnvironmentVariableIsSet("TESSIK_DEBUG_DUMP"); }\n' >> application/Views/Switches.cpp
expect 1 "a variable nobody tells of or sets is named" "Switches.cpp:4: the program reads the environment variable TESSIK_DEBUG_DUMP"
