#include "Unit2.h"

#include "platform/qt/open_url.h"
#include "ui/handler_errors.h"
#include "ui/product.h"
#include "ui/screen_placement.h"
#include "ui_Unit2.h"

TForm2* Form2 = nullptr;

// The dialog type is what makes X11 desktops treat the window as its owner's (Qt marks
// only such windows transient for their owner); the hints keep the ordinary frame with
// minimize and maximize boxes, which Qt leaves off a dialog by default.
TForm2::TForm2(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint),
      FUi(std::make_unique<Ui::TForm2>()) {
    FUi->setupUi(this);
    placeAtDesignedPosition(*this, {566, 394});
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(FUi->Button1, &QPushButton::clicked, this,
            handlers::guarded([this] { Button1Click(); }));
}

TForm2::~TForm2() = default;

QString TForm2::WebPageAddress() {
    return QStringLiteral("http://") + QLatin1String(product::WebHost) +
           QLatin1String(product::WebPagePath);
}

void TForm2::Button1Click() {
    platform::openWebAddress(WebPageAddress()); // the desktop reports its own failures
    close();
}
