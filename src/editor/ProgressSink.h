#pragma once

#include <QtGlobal>

// Where reading and writing a file report their progress (the status bar's
// progress bar, through an adapter). The calls may come from a load or save
// thread: an implementation that shows them hands them to the GUI thread.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void setProgressMaxValue(qint64 max) = 0;
    virtual void setProgressValue(qint64 value) = 0;
};
