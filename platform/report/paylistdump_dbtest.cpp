// The in-memory sample list for the database test, in a file of its own: the database's
// statement header and the report's value header both declare the currency metatype.

#include "platform/report/testdata/paylist.h"

QString memoryPayListDump()
{
    vb::testing::PayList memory(VB_TEST_DIR "/testdata");
    if (!memory.report.loadTemplate("berlista.frf"))
        return QString();
    memory.report.prepare();
    return memory.report.preparedPages().textDump();
}
