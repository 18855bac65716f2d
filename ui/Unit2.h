// The About window: product, author, contact, and a button to the product's web page.
// The design lives in Unit2.ui; this class holds the handler. The controls are the
// design's own and stay private to it.
#pragma once

#include <memory>

#include <QWidget>

namespace Ui {
class TForm2;
}

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    // Created hidden; closing it only hides it and never ends the application. It is a
    // window of its own that belongs to its owner, the main window: the desktop keeps it
    // over its owner and gives it no task-bar entry of its own.
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    // "http://" + the product's web host + the page's path and query.
    static QString WebPageAddress();

  public slots:
    void Button1Click();

  private:
    std::unique_ptr<Ui::TForm2> FUi;
};

// The application's one About window, while it exists.
extern TForm2* Form2;
