#include "main.h"

#include <QMessageBox>

#include "search/search_run.h"
#include "ui/Unit2.h"
#include "ui/application_title.h"
#include "ui/designed_fonts.h"
#include "ui/handler_errors.h"
#include "ui/memo_line_sink.h"
#include "ui/screen_placement.h"

TForm1* Form1 = nullptr;

namespace {

std::string boxText(const QLineEdit* edit) { return edit->text().toStdString(); }

// The simple message box: modal, the application's title, the text and one OK button,
// no icon.
void ShowMessage(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

TForm1::TForm1(const TConnectionChoice& connection, QWidget* parent)
    : QWidget(parent), FConnection(connection.options) {
    setupUi(this);
    UseNarrowFaceInEditBoxes(*this);
    // The designed frame position; a .ui file keeps only the size of a window.
    PlaceAtDesignedPosition(*this, {360, 225});
    // The first control of the tab order takes the focus when the window first activates.
    Memo1->setFocus();

    if (connection.host) Edit1->setText(QString::fromStdString(*connection.host));
    if (connection.user) Edit2->setText(QString::fromStdString(*connection.user));
    if (connection.password) Edit3->setText(QString::fromStdString(*connection.password));
    // An edit box shows the start of a text that is wider than the box.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        edit->setCursorPosition(0);

    using handlers::Guarded;
    connect(CB1, &QCheckBox::toggled, this, Guarded([this] { CB1Click(); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));

    FormCreate();
}

void TForm1::FormCreate() {
    Edit8->setEnabled(false);
    Edit9->setEnabled(false);
    Memo1->clear();
}

void TForm1::CB1Click() {
    const bool advanced = CB1->isChecked();
    Edit8->setEnabled(advanced);
    Edit9->setEnabled(advanced);
}

void TForm1::Button1Click() { Memo1->clear(); }

void TForm1::Button2Click() {
    if (Form2 == nullptr) return;
    // A minimised About window comes back as it was before; a maximised one stays so.
    Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::Button3Click() {
    TSearchRequest request;
    request.Host = boxText(Edit1);
    request.User = boxText(Edit2);
    request.Password = boxText(Edit3);
    request.RowLimitText = boxText(Edit4);
    request.TimeFilter = boxText(Edit5);
    request.NameFilter = boxText(Edit6);
    request.UrlFilter = boxText(Edit7);
    request.IpFilter = boxText(Edit8);
    request.MacFilter = boxText(Edit9);
    request.Advanced = CB1->isChecked();

    // The sink's destructor flushes also when the row-limit error passes through here.
    TMemoLineSink sink(*Memo1);
    RunSearch(request, FConnection, sink, [this, &sink](const std::string& text) {
        sink.Flush(); // the lines before the notice are in the pane while it is up
        ShowMessage(this, text);
    });
}
