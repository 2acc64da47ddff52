#pragma once

#include <QIODevice>
#include <functional>

// A console device in memory: the test feeds what the device sends and sees
// what was written to it, at once and on the caller's thread.
class FakeConsoleDevice : public QIODevice
{
public:
    // Called with every write, to answer it like a device would.
    std::function<void(const QByteArray&)> onWrite;

    bool open(OpenMode mode) override { return QIODevice::open(mode | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }

    void feed(const QByteArray& bytes)
    {
        m_in.append(bytes);
        emit readyRead();
    }
    QByteArray takeWritten() { return std::exchange(m_out, QByteArray()); }
    QList<QByteArray> writes() const { return m_writes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_in.size());
        std::copy_n(m_in.constData(), n, data);
        m_in.remove(0, n);
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        const QByteArray bytes(data, size);
        m_out.append(bytes);
        m_writes.append(bytes);
        if (onWrite)
            onWrite(bytes);
        return size;
    }

private:
    QByteArray m_in;
    QByteArray m_out;
    QList<QByteArray> m_writes;
};
