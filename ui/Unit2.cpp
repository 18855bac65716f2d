#include "Unit2.h"

#include "platform/qt/open_url.h"
#include "ui/handler_errors.h"
#include "ui/product.h"
#include "ui/screen_placement.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    PlaceAtDesignedPosition(*this, {566, 394});
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(Button1, &QPushButton::clicked, this, handlers::Guarded([this] { Button1Click(); }));
}

QString TForm2::WebPageAddress() {
    return QStringLiteral("http://") + QLatin1String(product::WebHost) +
           QLatin1String(product::WebPagePath);
}

void TForm2::Button1Click() {
    platform::openWebAddress(WebPageAddress()); // the desktop reports its own failures
    close();
}
