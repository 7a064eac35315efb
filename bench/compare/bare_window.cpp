// The reference for start-up times in bench/compare/compare.sh: a minimal Qt Widgets
// window with two plain-text panes side by side.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSplitter>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* panes = new QSplitter(&window);
    panes->addWidget(new QPlainTextEdit);
    panes->addWidget(new QPlainTextEdit);
    window.setCentralWidget(panes);
    window.resize(900, 600);
    window.show();
    return app.exec();
}
