#pragma once

#include <QString>

namespace tessik {

// The general clipboard, plain text only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Clears the clipboard, then sets the text.
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;

    static Pasteboard& shared();                           // the system clipboard (QClipboard)
    static void setSharedForTesting(Pasteboard* override); // tests install a double; nullptr restores
};

// In-memory clipboard for tests.
class MemoryPasteboard : public Pasteboard {
public:
    void setText(const QString& text) override {
        contents = text;
        ++writes;
    }
    QString text() const override { return contents; }
    QString contents;
    int writes = 0;
};

} // namespace tessik
