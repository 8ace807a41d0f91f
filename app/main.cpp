#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("VelmoraBÉR %s\n", VB_VERSION);
    return 0;
}
