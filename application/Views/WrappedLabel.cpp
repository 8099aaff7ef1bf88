/*
 * Draws wrapped text that can be selected and copied, with a QTextDocument doing the line
 * breaking. rebuild() makes a new document whenever the text or font changes, putting one object
 * character in place of each picture; the shared Pictures handler measures and draws those
 * objects, and selectedText() turns them back into their characters. Size hints, painting and hit
 * testing share the one document and set the width they need through layOut() first. The selection
 * is a cursor into that document, so it ends when the document is replaced.
 */
#include "Views/WrappedLabel.h"

#include "Views/ElisionCache.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessik {
namespace {

// Links a picture's character format to the handler registered in rebuild(), and lets
// selectedText() tell pictures from ordinary text.
constexpr int pictureObject = QTextFormat::UserObject + 1;
// Holds the picture's own characters, which the document's text no longer contains.
constexpr int clusterProperty = QTextFormat::UserProperty + 1;

// A picture laid out once in a font: the line that draws it (its glyph
// runs kept), its width and how far it rises above the baseline.
struct Picture {
    // Shared because a QTextLayout cannot be copied, while a Picture is stored in a hash by value.
    std::shared_ptr<QTextLayout> line;
    qreal width = 0;
    qreal ascent = 0;
};

// The pictures of every text, each laid out once per font and kept. A
// picture stands on the baseline as an object as wide as it is and as high
// as it rises; what it draws below the baseline falls in the line's descent.
class Pictures final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Kept to the end of the process: laid-out lines hold on to font
    // engines, which must not be let go after the application object.
    static Pictures& shared() {
        static Pictures* const pictures = new Pictures;
        return *pictures;
    }

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override {
        const Picture& shown = picture(format.stringProperty(clusterProperty), document->defaultFont());
        return {shown.width, shown.ascent};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                    const QTextFormat& format) override {
        const Picture& shown = picture(format.stringProperty(clusterProperty), document->defaultFont());
        // The bottom of the rectangle is the baseline. With a bottom of 20 and an ascent of 12 the
        // line is drawn from 8, which puts its own baseline at 20.
        shown.line->draw(painter, QPointF(rect.left(), rect.bottom() - shown.ascent));
    }

private:
    // The reference holds just until the next lookup, which may clear or grow the hash; both
    // callers finish with it at once.
    const Picture& picture(const QString& cluster, const QFont& font) {
        QHash<QString, Picture>& kept = inFont(font);
        if (const auto found = kept.constFind(cluster); found != kept.cend()) return *found;
        // Enough for every picture there is; past that the pictures of
        // texts shown now are laid out again.
        if (kept.size() >= 8192) kept.clear();
        Picture laid;
        laid.line = std::make_shared<QTextLayout>(cluster, font);
        laid.line->setCacheEnabled(true);
        laid.line->beginLayout();
        QTextLine line = laid.line->createLine();
        if (line.isValid()) {
            // Width without a practical limit, so the cluster stays on one line and its natural
            // width can be read.
            line.setLineWidth(std::numeric_limits<float>::max());
            laid.width = line.naturalTextWidth();
            laid.ascent = line.ascent();
        }
        laid.line->endLayout();
        return *kept.insert(cluster, laid);
    }

    // The pictures of one font, found by comparing fonts (cheaper than
    // their keys), the one asked for last first.
    QHash<QString, Picture>& inFont(const QFont& font) {
        if (!m_fonts.empty() && m_fonts.front().first == font) return m_fonts.front().second;
        const auto found = std::find_if(m_fonts.begin(), m_fonts.end(),
                                        [&](const auto& kept) { return kept.first == font; });
        if (found != m_fonts.end()) {
            // A swap, not a shift: the front is the font asked for last, and the rest stand in no
            // particular order.
            std::iter_swap(m_fonts.begin(), found);
        } else {
            // At 16 fonts the whole store is dropped, pictures included, and filled again as they
            // are asked for.
            if (m_fonts.size() >= 16) m_fonts.clear();
            m_fonts.emplace_back(font, QHash<QString, Picture>());
            std::iter_swap(m_fonts.begin(), m_fonts.end() - 1);
        }
        return m_fonts.front().second;
    }

    std::vector<std::pair<QFont, QHash<QString, Picture>>> m_fonts;
};

} // namespace

WrappedLabel::WrappedLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A click gives the keyboard to the label, so the copy and select-all keys reach it, without
    // making it a Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Run even for the empty text, because the other methods use m_document without checking it.
    rebuild();
}

WrappedLabel::~WrappedLabel() = default;

void WrappedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    rebuild();
}

void WrappedLabel::rebuild() {
    // The kept heights and hints were measured with the old text and font, so they go before
    // anything can ask for them again.
    m_heights.clear();
    m_hint = QSize();
    m_minimum = QSize();
    m_selection = QTextCursor();
    // A new document each time: its layout is made only once it is whole.
    m_document = std::make_unique<QTextDocument>();
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(font());
    // Lines break between words, as a wrapped label's.
    QTextOption wrapping = m_document->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    m_document->setDefaultTextOption(wrapping);
    QTextCursor end(m_document.get());
    end.beginEditBlock();
    if (!ElisionCache::holdsPictures(m_text)) {
        end.insertText(m_text);
    } else {
        // Each picture one object; the runs between them as they are.
        qsizetype run = 0;
        // Take "ab", a picture of two UTF-16 units, then "c". At the picture, from is 2 and to is
        // 4: "ab" goes in, then one object character, and run becomes 4; "c" follows after the
        // loop. The document has 4 characters and m_text has 5 units, so cursor positions are not
        // offsets into m_text.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
        for (qsizetype from = 0, to = finder.toNextBoundary(); to >= 0;
             from = to, to = finder.toNextBoundary()) {
            const QStringView cluster = QStringView(m_text).mid(from, to - from);
            if (!ElisionCache::isPicture(cluster)) continue;
            // The plain format is given outright; otherwise text after a picture would take on the
            // picture's format from the cursor.
            if (from > run) end.insertText(m_text.mid(run, from - run), QTextCharFormat());
            QTextCharFormat picture;
            picture.setObjectType(pictureObject);
            picture.setProperty(clusterProperty, cluster.toString());
            end.insertText(QString(QChar::ObjectReplacementCharacter), picture);
            run = to;
        }
        if (run < m_text.size()) end.insertText(m_text.mid(run), QTextCharFormat());
    }
    end.endEditBlock();
    // Each new document has its own layout, so the handler is registered again, and before any
    // measuring, or the pictures would have no size.
    m_document->documentLayout()->registerHandler(pictureObject, &Pictures::shared());
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

// Const to callers, yet it changes the shared document: whatever width was set last stays. Code
// that measures, draws or hit-tests must call it first. A width of -1 means no wrapping at the
// edge.
void WrappedLabel::layOut(qreal width) const {
    if (m_document->textWidth() != width) m_document->setTextWidth(width);
}

int WrappedLabel::heightForWidth(int width) const {
    const auto kept = m_heights.constFind(width);
    if (kept != m_heights.cend()) return *kept;
    layOut(width);
    // Rounded up so that the last line is not cut: 33.2 becomes 34. An empty document still
    // measures one line high, hence the separate case for empty text.
    const int height = m_text.isEmpty() ? 0 : int(std::ceil(m_document->size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize WrappedLabel::sizeHint() const {
    if (!m_hint.isValid()) {
        // As a wrapped label: no wider than some eighty characters.
        layOut(-1);
        const int natural = int(std::ceil(m_document->idealWidth()));
        // With an average character 7 pixels wide the cap is 560: a text 900 wide is hinted at 560
        // and the height it wraps to there, while one 200 wide keeps its 200.
        const int width = std::min(natural, QFontMetrics(font()).averageCharWidth() * 80);
        m_hint = QSize(width, heightForWidth(width));
    }
    return m_hint;
}

QSize WrappedLabel::minimumSizeHint() const {
    if (!m_minimum.isValid()) {
        // The longest word wide, and one line high.
        layOut(0);
        // At width 0 the text breaks at each chance, so what remains as the document's width is
        // its widest unbreakable piece.
        const int width = int(std::ceil(m_document->size().width()));
        layOut(-1);
        const int height = m_text.isEmpty() ? 0 : int(std::ceil(m_document->size().height()));
        // The height was read beforehand, because sizeHint() may lay the document out at another
        // width.
        m_minimum = QSize(width, std::min(height, sizeHint().height()));
    }
    return m_minimum;
}

void WrappedLabel::paintEvent(QPaintEvent* event) {
    if (m_text.isEmpty()) return;
    // A size hint may have left the document at another width since the last paint.
    layOut(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws with the Text role, so the label's foreground role is mapped onto it;
    // setForegroundRole() would have no effect otherwise.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = QRectF(event->rect());
    if (m_selection.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selected;
        selected.cursor = m_selection;
        selected.format.setBackground(palette().brush(QPalette::Highlight));
        selected.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selected);
    }
    m_document->documentLayout()->draw(&painter, context);
}

int WrappedLabel::positionAt(const QPointF& point) const {
    layOut(width());
    // hitTest() gives -1 when it finds nothing, which is no valid cursor position.
    return std::max(0, m_document->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

void WrappedLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Sets anchor and position to the same place, which drops the earlier selection and gives a
    // drag its start.
    m_selection = QTextCursor(m_document.get());
    m_selection.setPosition(positionAt(event->position()));
    update();
}

void WrappedLabel::mouseMoveEvent(QMouseEvent* event) {
    // The cursor is null when no press has started a selection in this document, for instance when
    // the text was replaced in the middle of a drag.
    if (!(event->buttons() & Qt::LeftButton) || m_selection.isNull()) return QWidget::mouseMoveEvent(event);
    m_selection.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    update();
}

void WrappedLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    m_selection = QTextCursor(m_document.get());
    m_selection.setPosition(positionAt(event->position()));
    m_selection.select(QTextCursor::WordUnderCursor);
    update();
}

bool WrappedLabel::event(QEvent* event) {
    // Copy and Select All are the text's while it has the keyboard, not the
    // window's menu shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            // Accepting the override makes Qt send the key on as an ordinary press, which
            // keyPressEvent() then handles.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void WrappedLabel::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void WrappedLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copying = menu.addAction(QStringLiteral("Copy"), this, &WrappedLabel::copy);
    copying->setShortcut(QKeySequence::Copy);
    copying->setEnabled(m_selection.hasSelection());
    QAction* all = menu.addAction(QStringLiteral("Select All"), this, &WrappedLabel::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void WrappedLabel::changeEvent(QEvent* event) {
    // The document keeps the font it was built with, so a new font needs a new document.
    if (event->type() == QEvent::FontChange) rebuild();
    QWidget::changeEvent(event);
}

void WrappedLabel::selectAll() {
    m_selection = QTextCursor(m_document.get());
    m_selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    update();
}

void WrappedLabel::copy() const {
    if (m_selection.hasSelection()) QApplication::clipboard()->setText(selectedText());
}

// Walks blocks and their fragments rather than asking the cursor, whose text would hold object
// characters for pictures and paragraph separators for line breaks.
QString WrappedLabel::selectedText() const {
    if (!m_selection.hasSelection()) return {};
    const int start = m_selection.selectionStart();
    const int end = m_selection.selectionEnd();
    QString text;
    for (QTextBlock block = m_document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        // A block that begins inside the selection was reached over a line break; the block where
        // the selection starts gets none.
        if (block.position() > start) text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection: for positions 3 to 8 and a fragment covering 5
            // to 12, the part taken is 5 to 8.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to) continue;
            const QTextCharFormat format = fragment.charFormat();
            // Equal pictures side by side have equal formats and can form one fragment, so the
            // stored characters are repeated once per selected position: two out of a run of three
            // give two copies.
            if (format.objectType() == pictureObject)
                text += format.stringProperty(clusterProperty).repeated(to - from);
            else
                text += fragment.text().mid(from - fragment.position(), to - from);
        }
    }
    return text;
}

} // namespace tessik

#include "WrappedLabel.moc"
