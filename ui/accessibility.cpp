#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

// A text cut to the limit, never between the two halves of a surrogate pair.
QString clamped(QString text) {
    if (text.size() <= MaxAccessibleTextCharacters) return text;
    qsizetype length = MaxAccessibleTextCharacters;
    if (text.at(length - 1).isHighSurrogate()) --length;
    text.truncate(length);
    return text;
}

// Qt's own interface of the pane, with every text it gives clamped. Qt's is kept
// whole (the cache owns and deletes it with the pane) and answers everything else.
class TPaneAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
  public:
    explicit TPaneAccessible(QAccessibleInterface* qt) : FQt(qt), FQtText(qt->textInterface()) {}

    bool isValid() const override { return FQt->isValid(); }
    QObject* object() const override { return FQt->object(); }
    QWindow* window() const override { return FQt->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return FQt->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return FQt->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return FQt->childAt(x, y); }
    QAccessibleInterface* parent() const override { return FQt->parent(); }
    QAccessibleInterface* child(int index) const override { return FQt->child(index); }
    int childCount() const override { return FQt->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return FQt->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override {
        // Qt gives the whole text as the pane's value; the clamped text costs far less.
        if (t == QAccessible::Value) return text(0, characterCount());
        return clamped(FQt->text(t));
    }
    void setText(QAccessible::Text t, const QString& text) override { FQt->setText(t, text); }
    QRect rect() const override { return FQt->rect(); }
    QAccessible::Role role() const override { return FQt->role(); }
    QAccessible::State state() const override { return FQt->state(); }
    QColor foregroundColor() const override { return FQt->foregroundColor(); }
    QColor backgroundColor() const override { return FQt->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return FQtText != nullptr ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        return FQt->interface_cast(type);
    }

    void selection(int index, int* start, int* end) const override {
        FQtText->selection(index, start, end);
    }
    int selectionCount() const override { return FQtText->selectionCount(); }
    void addSelection(int start, int end) override {
        FQtText->addSelection(Within(start), Within(end));
    }
    void removeSelection(int index) override { FQtText->removeSelection(index); }
    void setSelection(int index, int start, int end) override {
        FQtText->setSelection(index, Within(start), Within(end));
    }
    int cursorPosition() const override { return FQtText->cursorPosition(); }
    void setCursorPosition(int position) override { FQtText->setCursorPosition(Within(position)); }
    // A negative start is the start of the text; a negative end, or one past the text,
    // is its end. Qt's own interface is handed only positions within the text.
    QString text(int start, int end) const override {
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        end = end < 0 ? count : std::min(end, count);
        if (end <= start) return QString();
        end = start + std::min(end - start, MaxAccessibleTextCharacters + 1);
        return clamped(FQtText->text(start, end));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        if (!Answerable(offset, start, end)) return QString();
        return ClampedRange(FQtText->textBeforeOffset(offset, type, start, end), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        if (!Answerable(offset, start, end)) return QString();
        return ClampedRange(FQtText->textAfterOffset(offset, type, start, end), start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        if (!Answerable(offset, start, end)) return QString();
        return ClampedRange(FQtText->textAtOffset(offset, type, start, end), start, end);
    }
    int characterCount() const override { return FQtText->characterCount(); }
    // The bridge gives a range's extents as the union of its characters' rectangles, one
    // call a character in a row; past MaxAccessibleTextCharacters of them the rest of the
    // run adds nothing, so that one call over a huge range ends as soon as a text call does.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) {
            FRectRun = 0;
            return QRect();
        }
        FRectRun = offset == FNextRectOffset ? FRectRun + 1 : 1;
        FNextRectOffset = offset + 1;
        if (FRectRun > MaxAccessibleTextCharacters) return QRect();
        return FQtText->characterRect(offset);
    }
    int offsetAtPoint(const QPoint& point) const override { return FQtText->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override {
        FQtText->scrollToSubstring(Within(start), Within(end));
    }
    QString attributes(int offset, int* start, int* end) const override {
        return FQtText->attributes(offset, start, end);
    }

  private:
    int Within(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // An offset within the text, or Qt's -2 for the caret's; any other has no text.
    bool Answerable(int offset, int* start, int* end) const {
        if (offset == -2 || (offset >= 0 && offset <= characterCount())) return true;
        if (start != nullptr) *start = -1;
        if (end != nullptr) *end = -1;
        return false;
    }

    // A boundary's text (a line, a paragraph, or the whole text for no boundary) cut to
    // the limit, its end moved with it.
    static QString ClampedRange(const QString& text, int* start, int* end) {
        QString cut = clamped(text);
        if (cut.size() < text.size() && start != nullptr && end != nullptr)
            *end = *start + static_cast<int>(cut.size());
        return cut;
    }

    QAccessibleInterface* FQt;
    QAccessibleTextInterface* FQtText;
    mutable int FNextRectOffset = -1; // the run of characterRect calls, one offset after another
    mutable int FRectRun = 0;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") || className == QLatin1String("TForm2"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Asking for Qt's own interface comes back here; then Qt's factory answers.
    static bool askingQt = false;
    if (askingQt || className != QLatin1String("QPlainTextEdit")) return nullptr;
    askingQt = true;
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
    askingQt = false;
    return qt != nullptr ? new TPaneAccessible(qt) : nullptr;
}

// The UTF-8 length of a UTF-16 code unit; a surrogate pair's four bytes go two to each
// half.
qsizetype utf8Bytes(QChar unit) {
    if (unit.unicode() < 0x80) return 1;
    if (unit.unicode() < 0x800 || unit.isSurrogate()) return 2;
    return 3;
}

// Hands on the text in pieces of at most MaxTextNoticeBytes of UTF-8, never cut inside
// a surrogate pair; each piece is made only as it goes, as a removal's blanks may take
// hundreds of megabytes.
template <class TTake> void forEachPiece(const QString& text, TTake take) {
    qsizetype start = 0;
    qsizetype bytes = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const qsizetype unitBytes = utf8Bytes(text.at(at));
        if (bytes + unitBytes > MaxTextNoticeBytes && !text.at(at).isLowSurrogate()) {
            take(text.mid(start, at - start));
            start = at;
            bytes = 0;
        }
        bytes += unitBytes;
    }
    if (start < text.size()) take(text.mid(start));
}

void announce(QAccessibleEvent& event);

// Every change goes as its notice's own kind of event, on the same object or interface.
template <class TNotice> void announcePiece(const QAccessibleEvent& change, auto&&... arguments) {
    if (change.object() != nullptr) {
        TNotice notice(change.object(), arguments...);
        announce(notice);
    } else {
        TNotice notice(change.accessibleInterface(), arguments...);
        announce(notice);
    }
}

void inPieces(QAccessibleEvent* event) {
    QString removed;
    QString inserted;
    int position = 0;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
        inserted = change->textInserted();
        position = change->changePosition();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
        removed = change->textRemoved();
        position = change->changePosition();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
        removed = change->textRemoved();
        inserted = change->textInserted();
        position = change->changePosition();
        break;
    }
    default:
        announce(*event);
        return;
    }
    if (removed.size() <= MaxTextNoticeBytes / 3 && inserted.size() <= MaxTextNoticeBytes / 3) {
        announce(*event);
        return;
    }
    if (removed.size() > MaxTextNoticeBytes) {
        // Qt has only blanks for the removed text; told in pieces they would take a reader
        // minutes to take in, so the removal goes as a caret move, on which a reader reads
        // the text anew.
        announcePiece<QAccessibleTextCursorEvent>(*event, position);
    } else if (!removed.isEmpty()) {
        announcePiece<QAccessibleTextRemoveEvent>(*event, position, removed);
    }
    forEachPiece(inserted, [event, &position](const QString& piece) {
        announcePiece<QAccessibleTextInsertEvent>(*event, position, piece);
        position += static_cast<int>(piece.size());
    });
}

// Qt hands an event to the platform's bridge only while no handler of its updates is
// installed.
void announce(QAccessibleEvent& event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(&event);
    QAccessible::installUpdateHandler(inPieces);
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(factory);
    QAccessible::installUpdateHandler(inPieces);
}
