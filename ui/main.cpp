#include "main.h"

#include <QMessageBox>

#include <new>

#include <cstdio>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/memory.h"
#include "platform/visible_text.h"
#include "search/search_run.h"
#include "ui/Unit2.h"
#include "ui/busy_window.h"
#include "ui/designed_fonts.h"
#include "ui/handler_errors.h"
#include "ui/memo_line_sink.h"
#include "ui/message_box.h"
#include "ui/pane_cut_lines.h"
#include "ui/pane_line_selection.h"
#include "ui/pane_paste.h"
#include "ui/pane_search.h"
#include "ui/screen_placement.h"
#include "ui_main.h"

TForm1* Form1 = nullptr;

namespace {

std::string boxText(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Hands the memory freed in its scope back to the system as the scope ends, on every way out.
struct TFreedMemoryReturn {
    ~TFreedMemoryReturn() { platform::returnFreedMemory(); }
};

// Why a search failed goes to standard error, which reaches the desktop's journal when
// the window is started from the menu; the pane's lines stay as designed.
void putOnRecord(const std::string& text) {
    std::fprintf(stderr, "navlook: %s\n", text.c_str());
    std::fflush(stderr);
}

// The simple message box: modal, the application's title, the text and one OK button,
// no icon.
void showMessage(QWidget* parent, const std::string& text) {
    showBox(QMessageBox::NoIcon, QString::fromStdString(text), parent);
}

// Where nothing told why, the step at which the search gave up says it.
TFailureReason unexplainedReason(const TSearchOutcome& outcome) {
    if (!mysql::ClientLibraryLoaded())
        return {"connect", 0, {}, "client library " + mysql::ClientLibraryReport()};
    switch (outcome.failedStep) {
    case TSearchStep::connect:
        return {"connect", 0, {}, "no connection"};
    case TSearchStep::memory:
        return {"memory", 0, {}, "the lines outgrew the memory available"};
    case TSearchStep::output:
        return {"output", 0, {}, "the pane could take no more"};
    case TSearchStep::rows:
        return {"fetch", 0, {}, "the result broke off"};
    case TSearchStep::query:
    case TSearchStep::none:
        break;
    }
    return {"query", 0, {}, "the statement gave no result"};
}

} // namespace

TForm1::TForm1(const TConnectionChoice& connection, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TForm1>()), FConnection(connection.options) {
    FUi->setupUi(this);
    useNarrowFaceInEditBoxes(*this);
    // The designed frame position; a .ui file keeps only the size of a window.
    placeAtDesignedPosition(*this, {360, 225});
    // The first control of the tab order takes the focus when the window first activates.
    FUi->Memo1->setFocus();
    guardPasteIntoPane(*FUi->Memo1);
    copyCutLinesWhole(*FUi->Memo1);
    selectLineOnTripleClick(*FUi->Memo1);

    if (connection.host) FUi->Edit1->setText(QString::fromStdString(*connection.host));
    if (connection.user) FUi->Edit2->setText(QString::fromStdString(*connection.user));
    if (connection.password) FUi->Edit3->setText(QString::fromStdString(*connection.password));
    // An edit box shows the start of a text that is wider than the box.
    for (QLineEdit* edit : {FUi->Edit1, FUi->Edit2, FUi->Edit3, FUi->Edit4, FUi->Edit5, FUi->Edit6,
                            FUi->Edit7, FUi->Edit8, FUi->Edit9})
        edit->setCursorPosition(0);

    using handlers::guarded;
    // During a search no button's handler runs, so two searches never overlap. The check box
    // still follows its state, so that the advanced boxes never disagree with it.
    auto unlessSearching = [this](void (TForm1::*handler)()) {
        return guarded([this, handler] {
            if (!FSearching) (this->*handler)();
        });
    };
    connect(FUi->CB1, &QCheckBox::toggled, this, guarded([this] { CB1Click(); }));
    connect(FUi->Button1, &QPushButton::clicked, this, unlessSearching(&TForm1::Button1Click));
    connect(FUi->Button2, &QPushButton::clicked, this, unlessSearching(&TForm1::Button2Click));
    connect(FUi->Button3, &QPushButton::clicked, this, unlessSearching(&TForm1::Button3Click));

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    FUi->Edit8->setEnabled(false);
    FUi->Edit9->setEnabled(false);
    FUi->Memo1->clear();
}

void TForm1::CB1Click() {
    const bool advanced = FUi->CB1->isChecked();
    FUi->Edit8->setEnabled(advanced);
    FUi->Edit9->setEnabled(advanced);
}

void TForm1::Button1Click() {
    FUi->Memo1->clear();
    platform::returnFreedMemory();
}

void TForm1::Button2Click() {
    if (Form2 == nullptr) return;
    // A minimised About window comes back as it was before; a maximised one stays so.
    Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

bool TForm1::KeyringPasswordArrived(const std::string& user, const std::string& password) {
    // isModified: the user's own edits, which setText does not count.
    if (FUi->Edit3->isModified() || boxText(FUi->Edit2) != user) return false;
    FUi->Edit3->setText(QString::fromStdString(password));
    FUi->Edit3->setCursorPosition(0);
    return true;
}

void TForm1::Button3Click() {
    TSearchRequest request;
    request.Host = boxText(FUi->Edit1);
    request.User = boxText(FUi->Edit2);
    request.Password = boxText(FUi->Edit3);
    request.RowLimitText = boxText(FUi->Edit4);
    request.TimeFilter = boxText(FUi->Edit5);
    request.NameFilter = boxText(FUi->Edit6);
    request.UrlFilter = boxText(FUi->Edit7);
    request.IpFilter = boxText(FUi->Edit8);
    request.MacFilter = boxText(FUi->Edit9);
    request.Advanced = FUi->CB1->isChecked();

    bool closeAsked = false;
    {
        FSearching = true;
        struct TSearchEnd {
            bool& searching;
            ~TSearchEnd() { searching = false; }
        } searchEnd{FSearching};
        // Destroyed in this order also when the row-limit error passes through here (by
        // then the lines written before it are in the pane): the input made meanwhile is
        // dropped, then the memory of the result and of the lines on their way goes back.
        const TFreedMemoryReturn freedMemory;
        TPaneSearch search;
        TBusyWindow busy(*this, [&search] { search.Stop(); });
        // Without the library no session connects, and there is no library to say why.
        if (!mysql::ClientLibraryLoaded())
            putOnRecord("client library " + mysql::ClientLibraryReport(sessionCallsEntryPoint));
        auto notify = [this, &busy](const std::string& text) {
            busy.BeginNotice();
            showMessage(this, text);
            busy.EndNotice();
        };
        const TSearchOutcome outcome =
            search.Run(request, FConnection, *FUi->Memo1, notify,
                       [](std::string_view step, unsigned int number, std::string_view text) {
                           putOnRecord(sessionDiagnosticText(step, number, text));
                       });
        if (outcome.count < 0) ShowReason(outcome);
        closeAsked = busy.CloseAsked();
    }
    // Closing is what the user asked for during the search.
    if (closeAsked) close();
}

void TForm1::ShowReason(const TSearchOutcome& outcome) {
    TFailureReason reason = outcome.reason;
    if (reason.empty()) reason = unexplainedReason(outcome);
    std::string line = ReasonPrefix;
    platform::appendVisibleValue(line, FailureReasonText(reason));
    // Where the pane has no room left for it, the failure's lines stand alone.
    try {
        TMemoLineSink(*FUi->Memo1).Add(line);
    } catch (const std::bad_alloc&) {
    }
}
