// The anchor of bench_first_launch: the smallest Qt Widgets program, a window
// with one label.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel hello(QStringLiteral("Hello"));
  hello.resize(375, 667);
  hello.show();
  return QApplication::exec();
}
