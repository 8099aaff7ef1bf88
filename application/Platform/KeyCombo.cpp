/*
 * Translates shortcuts between stored key codes and flags, Qt key events, JSON and the text shown
 * to the user. One table of printable keys feeds both directions, code to name and Qt key to code,
 * so the two agree on letters, digits and punctuation. Keys without a printable face are listed
 * twice, once by code for their names and once by Qt key, and the two lists must be kept in step.
 * The lookup maps are built on first use and never change afterwards.
 */
#include "KeyCombo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <limits>

namespace tessik {
namespace {

// Keys without a printable face, named the way Linux desktops write them.
const QHash<std::uint16_t, QString>& specialNames() {
    static const QHash<std::uint16_t, QString> names{
        {36, QStringLiteral("Return")},    {48, QStringLiteral("Tab")},     {49, QStringLiteral("Space")},
        {51, QStringLiteral("Backspace")}, {53, QStringLiteral("Esc")},     {117, QStringLiteral("Del")},
        {123, QStringLiteral("Left")},     {124, QStringLiteral("Right")},  {125, QStringLiteral("Down")},
        {126, QStringLiteral("Up")},       {115, QStringLiteral("Home")},   {119, QStringLiteral("End")},
        {116, QStringLiteral("PgUp")},     {121, QStringLiteral("PgDown")}, {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},       {99, QStringLiteral("F3")},      {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},        {97, QStringLiteral("F6")},      {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},       {101, QStringLiteral("F9")},     {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")},      {111, QStringLiteral("F12")},
    };
    return names;
}

// The main keyboard block (keypad excluded), by the character a US keyboard
// prints on each key.
struct CharKey {
    std::uint16_t code;
    char16_t face;
};
// The codes follow no alphabetical or numerical order (5 is 23 but 6 is 22), so they can't be
// computed from the character. Both ansiNames() and qtKeyCodes() are filled from here; a key added
// here gets its name and its unshifted Qt mapping together.
constexpr CharKey charKeys[] = {
    {0, u'A'},   {11, u'B'}, {8, u'C'},   {2, u'D'},  {14, u'E'}, {3, u'F'},  {5, u'G'},  {4, u'H'},
    {34, u'I'},  {38, u'J'}, {40, u'K'},  {37, u'L'}, {46, u'M'}, {45, u'N'}, {31, u'O'}, {35, u'P'},
    {12, u'Q'},  {15, u'R'}, {1, u'S'},   {17, u'T'}, {32, u'U'}, {9, u'V'},  {13, u'W'}, {7, u'X'},
    {16, u'Y'},  {6, u'Z'},  {29, u'0'},  {18, u'1'}, {19, u'2'}, {20, u'3'}, {21, u'4'}, {23, u'5'},
    {22, u'6'},  {26, u'7'}, {28, u'8'},  {25, u'9'}, {27, u'-'}, {24, u'='}, {33, u'['}, {30, u']'},
    {42, u'\\'}, {41, u';'}, {39, u'\''}, {43, u','}, {47, u'.'}, {44, u'/'}, {50, u'`'},
};

const QHash<std::uint16_t, QString>& ansiNames() {
    static const QHash<std::uint16_t, QString> names = [] {
        QHash<std::uint16_t, QString> map;
        for (const CharKey& key : charKeys)
            map.insert(key.code, QString(QChar(key.face)));
        return map;
    }();
    return names;
}

const QHash<int, std::uint16_t>& qtKeyCodes() {
    static const QHash<int, std::uint16_t> map = [] {
        QHash<int, std::uint16_t> m;
        // Qt reports printable keys by their character; letters come upper case.
        for (const CharKey& key : charKeys)
            m.insert(int(key.face), key.code);
        // With Shift held Qt reports the shifted symbol of a US layout.
        const char16_t shifted[] = u")!@#$%^&*(";
        // Indexed by digit, in step with the string above: shifted[2] is '@' and digitCodes[2] is
        // 19, the code of the 2 key. Reordering either one alone would record the wrong key.
        const std::uint16_t digitCodes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        for (int i = 0; i < 10; ++i)
            m.insert(int(shifted[i]), digitCodes[i]);
        const struct {
            char16_t symbol;
            std::uint16_t code;
        } shiftedPunctuation[] = {{u'_', 27}, {u'+', 24}, {u'{', 33}, {u'}', 30}, {u'|', 42}, {u':', 41},
                                  {u'"', 39}, {u'<', 43}, {u'>', 47}, {u'?', 44}, {u'~', 50}};
        for (const auto& p : shiftedPunctuation)
            m.insert(int(p.symbol), p.code);
        // Backtab is what Qt reports for Tab with Shift held, so it shares code 48 with Tab; Shift
        // itself is carried by the modifier flags.
        const struct {
            int key;
            std::uint16_t code;
        } special[] = {
            {Qt::Key_Return, 36},    {Qt::Key_Tab, 48},     {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},
            {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},  {Qt::Key_Delete, 117},   {Qt::Key_Left, 123},
            {Qt::Key_Right, 124},    {Qt::Key_Down, 125},   {Qt::Key_Up, 126},       {Qt::Key_Home, 115},
            {Qt::Key_End, 119},      {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122},
            {Qt::Key_F2, 120},       {Qt::Key_F3, 99},      {Qt::Key_F4, 118},       {Qt::Key_F5, 96},
            {Qt::Key_F6, 97},        {Qt::Key_F7, 98},      {Qt::Key_F8, 100},       {Qt::Key_F9, 101},
            {Qt::Key_F10, 109},      {Qt::Key_F11, 103},    {Qt::Key_F12, 111},
        };
        for (const auto& s : special)
            m.insert(s.key, s.code);
        return m;
    }();
    return map;
}

// A missing member, a string or a null isn't a double and is refused before the conversion. With
// max 65535, 8 passes, while 2.5 becomes the default -1 and 65536 exceeds the limit, so both give
// nothing.
std::optional<std::uint64_t> wholeNumber(const QJsonValue& value, std::uint64_t max) {
    if (!value.isDouble()) return std::nullopt;
    const qint64 n = value.toInteger(-1);
    // toInteger gives the default for fractions and out-of-range numbers; a
    // stored -1 is refused the same way, as every negative number is.
    if (n < 0 || std::uint64_t(n) > max) return std::nullopt;
    return std::uint64_t(n);
}

} // namespace

// The order of the parts is fixed by the tests here, not by the bit values: control and shift with
// key code 8 give "Super+Shift+C". The key name is added even when no modifier is set.
QString KeyCombo::displayString() const {
    QStringList parts;
    if (modifiers & control) parts << QStringLiteral("Super");
    if (modifiers & command) parts << QStringLiteral("Ctrl");
    if (modifiers & option) parts << QStringLiteral("Alt");
    if (modifiers & shift) parts << QStringLiteral("Shift");
    parts << keyName(keyCode);
    return parts.join(QLatin1Char('+'));
}

// Code 49 gives "Space", 8 gives "C", and 10, which is in neither map, gives "Key 10", so a stored
// code without a name can still be shown.
QString KeyCombo::keyName(std::uint16_t keyCode) {
    if (auto it = specialNames().constFind(keyCode); it != specialNames().constEnd()) return *it;
    if (auto it = ansiNames().constFind(keyCode); it != ansiNames().constEnd()) return *it;
    return QStringLiteral("Key ") + QString::number(keyCode);
}

// Each flag is mapped by itself because the two masks order their bits differently: command and
// shift, 0x120000 here, become 0x300.
std::uint32_t KeyCombo::carbonModifiersForTesting() const {
    std::uint32_t mask = 0;
    if (modifiers & command) mask |= 0x100;
    if (modifiers & shift) mask |= 0x200;
    if (modifiers & option) mask |= 0x800;
    if (modifiers & control) mask |= 0x1000;
    return mask;
}

// Ctrl+C, key code 8 with the command flag, is written as {"keyCode":8,"modifiers":1048576}.
QByteArray KeyCombo::toJson() const {
    // Written by hand so that every 64-bit modifier word is written exactly.
    return QByteArrayLiteral("{\"keyCode\":") + QByteArray::number(keyCode) +
           QByteArrayLiteral(",\"modifiers\":") + QByteArray::number(quint64(modifiers)) + '}';
}

// Members other than the two read here are ignored, and modifier bits outside the four known flags
// are kept as they stand, not masked off.
std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto code = wholeNumber(object.value(QLatin1String("keyCode")), 0xFFFF);
    const auto flags =
        wholeNumber(object.value(QLatin1String("modifiers")), std::numeric_limits<std::uint64_t>::max());
    // Tests whether the values are present, not whether they are nonzero: key code 0 is the A key
    // and modifiers 0 means none held, and both are valid.
    if (!code || !flags) return std::nullopt;
    return KeyCombo{std::uint16_t(*code), *flags};
}

// Lower-case letters are folded to the upper case the map holds: 'a' (97) becomes 'A' (65) and
// yields code 0. Callers must therefore check that a result is present, not that it is nonzero.
std::optional<std::uint16_t> KeyCombo::keyCodeForQtKey(int qtKey) {
    int key = qtKey;
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (auto it = qtKeyCodes().constFind(key); it != qtKeyCodes().constEnd()) return *it;
    return std::nullopt;
}

// Qt's Control becomes command and its Meta becomes control, matching the names displayString()
// writes. Other Qt modifiers, such as the keypad one, are dropped.
std::uint64_t KeyCombo::modifiersForQt(Qt::KeyboardModifiers qtModifiers) {
    std::uint64_t flags = 0;
    if (qtModifiers & Qt::ControlModifier) flags |= command;
    if (qtModifiers & Qt::AltModifier) flags |= option;
    if (qtModifiers & Qt::MetaModifier) flags |= control;
    if (qtModifiers & Qt::ShiftModifier) flags |= shift;
    return flags;
}

// Hashes the same two members that equality compares, unknown modifier bits included, so equal
// combinations hash alike.
std::size_t qHash(const KeyCombo& combo, std::size_t seed) noexcept {
    return qHashMulti(seed, combo.keyCode, quint64(combo.modifiers));
}

} // namespace tessik
