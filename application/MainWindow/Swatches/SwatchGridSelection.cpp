/*
 * Lets the swatch grid drive the page's selection model through the grid's own interface. Calls
 * are handed straight to the selection model, which keeps all the state. The adapter adds one
 * choice, fixed when it is made: whether the swatches it reports belong to the history or to a
 * palette.
 */
#include "MainWindow/Swatches/SwatchGridSelection.h"

#include "MainWindow/Swatches/SwatchSelection.h"

namespace tessik {

namespace {

class PageSelection final : public SwatchGridSelection {
public:
    // Both references are kept, not copied, so the selection and the model must outlive the
    // adapter that the factories hand out.
    PageSelection(SwatchSelection& selection, const MainWindowModel& model, bool history)
        : m_selection(selection), m_model(model), m_history(history) {}

    // With the history as source, `rootID` plays no part; otherwise it names the palette the
    // swatches come from.
    void setSwatches(const SwatchArray& all, const QUuid& rootID) override {
        m_selection.setSwatches(all, m_history ? SwatchSource::history() : SwatchSource::palette(rootID));
    }
    void setFrames(const QHash<QUuid, QRectF>& frames) override { m_selection.setFrames(frames); }
    void clickTile(const QUuid& id, Qt::KeyboardModifiers modifiers) override {
        m_selection.clickTile(id, modifiers);
    }
    void press(const QPointF& at) override { m_selection.press(at); }
    void dragTo(const QPointF& at, Qt::KeyboardModifiers modifiers) override {
        m_selection.dragTo(at, modifiers);
    }
    void release() override { m_selection.release(); }
    std::optional<QRectF> marquee() const override { return m_selection.marquee(); }
    bool keyPress(const QKeyEvent& event) override { return m_selection.keyPress(event); }
    bool copySelection() override { return m_selection.copySelection(); }
    void selectAll() override { m_selection.selectAll(); }
    // Works from the swatches the selection holds at the time of the call, so nothing here has to
    // be kept in step.
    QList<Swatch> targets(const Swatch& swatch) const override {
        return SwatchSelection::menuTargets(m_model, swatch, m_selection.swatches());
    }

private:
    SwatchSelection& m_selection;
    const MainWindowModel& m_model;
    bool m_history;
};

} // namespace

std::unique_ptr<SwatchGridSelection> gridSelection(SwatchSelection& selection, const MainWindowModel& model) {
    return std::make_unique<PageSelection>(selection, model, false);
}

std::unique_ptr<SwatchGridSelection> historyGridSelection(SwatchSelection& selection,
                                                          const MainWindowModel& model) {
    return std::make_unique<PageSelection>(selection, model, true);
}

} // namespace tessik
