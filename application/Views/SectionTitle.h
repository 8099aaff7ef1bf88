#pragma once

// The small upper-case heading above a group of an inspector card or of the
// all-formats sheet: caption size, semibold, secondary ink.

#include <QLabel>

namespace tessik {

class SectionTitle : public QLabel {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
    // The text as given (the label shows it in capitals).
    QString sourceTextForTesting() const { return m_text; }

private:
    QString m_text;
};

} // namespace tessik
