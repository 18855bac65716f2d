// The application's windows with a result pane already full, as after a long search:
//   filled_pane_window LINES
// The lines are visits as a search writes them, through the pane's line sink. For the
// accessibility test, which would otherwise need a server holding a million rows.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QPlainTextEdit>

#include "app/application.h"
#include "ui/Unit2.h"
#include "ui/main.h"
#include "ui/memo_line_sink.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: filled_pane_window LINES\n");
        return 2;
    }
    const long lines = std::strtol(argv[1], nullptr, 10);
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    auto form1 = std::make_unique<TForm1>(TConnectionChoice{});
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>(form1.get());
    Form2 = form2.get();
    {
        TMemoLineSink sink(*form1->findChild<QPlainTextEdit*>("Memo1"));
        sink.Add("连接成功");
        sink.Add("查询结果：" + std::to_string(lines) + " 条");
        for (long i = 0; i < lines; ++i)
            sink.Add("日期：2007-03-17 12:00:00 - 机器名：PC-" +
                     std::to_string(100000 + i % 900000) +
                     " - 网址：http://www.example.com/news/article.asp?id=" + std::to_string(i));
    }
    form1->show();
    std::puts("filled");
    std::fflush(stdout);
    const int status = application.exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
