#include "Views/NoteText.h"

#include "Palettes/ValidUnicode.h"

namespace tessik::NoteText {

QString excerpt(const QString& note, qsizetype lines, qsizetype characters) {
    // Where the last line shown ends: the line break after it, when more follows.
    qsizetype end = note.size();
    const QStringView start = QStringView(note).left(characters + 1);
    for (qsizetype from = 0, line = 0; line < lines; ++line) {
        const qsizetype brk = start.indexOf(u'\n', from);
        if (brk < 0) break;
        from = brk + 1;
        if (line + 1 == lines && from < note.size()) end = brk;
    }
    QString shown = end < note.size() ? note.left(end) : note;
    if (shown.size() > characters) shown = ValidUnicode::cut(shown, characters);
    if (shown.size() == note.size()) return note;
    // The ellipsis follows the last word shown.
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    return shown + QChar(0x2026);
}

QString oneLine(const QString& note, qsizetype characters) {
    QString line = excerpt(note, characters, characters);
    line.replace(u'\n', u' ');
    return line;
}

} // namespace tessik::NoteText
