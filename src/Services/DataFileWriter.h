#pragma once

#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>

// The one writer of the data files, off the GUI thread. Jobs run one at a time on a
// thread of its own, in the order they were given, so a file always ends with the state
// given last. A job still waiting is replaced by a later one for the same file: only the
// latest state needs writing. Writes still waiting when the application quits are
// finished before it exits.
class DataFileWriter final
{
public:
    using Job = std::function<void()>;

    static DataFileWriter &instance();

    DataFileWriter();
    // Finishes every job given before.
    ~DataFileWriter();
    DataFileWriter(const DataFileWriter &) = delete;
    DataFileWriter &operator=(const DataFileWriter &) = delete;

    // Runs job after everything given before; a job waiting under the same non-empty key
    // is replaced by this one, in its place.
    void enqueue(const QString &key, Job job);
    // Blocks until every job given so far has run: at quit, and in tests. Never call it
    // on the GUI thread while the application runs.
    void waitForIdle();

private:
    struct Entry
    {
        QString key;
        Job job;
    };
    void drain();

    std::mutex m_mutex;
    std::deque<Entry> m_queue;
    bool m_draining = false;
    QThreadPool m_pool;
};
