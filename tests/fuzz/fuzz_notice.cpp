// A notice file (".qle"), read with its checks and without them.
#include "FuzzEntry.h"

#include "notice/QlNoticeData.h"

MVQUELO_FUZZ_ENTRY(notice)
{
    const QString path = fuzzing::WriteInputFile(QStringLiteral("fuzz.qle"), data);
    for (const bool skipChecks : {false, true}) {
        notice::TNotice notice;
        QString error;
        notice::LoadNoticeData(path, true, skipChecks, notice, error);
    }
}
