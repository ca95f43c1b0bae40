#pragma once

#include <sqlcipher/sqlite3.h>

#include <string>

namespace testsupport {

// A file layer of a test's own under the engine. Every call goes through to
// the layer below (the disk) unless the test's subclass does something else
// with it: look at it, change it, or fail it. Installed as the default layer
// before the program's read-ahead layer is first asked for, it sits under the
// read-ahead layer and so under the page cipher too. Memory mapping is
// refused, so that every read goes through read().
class FileLayer {
public:
    struct File {
        sqlite3_file base;
        sqlite3_file* real; // the file in the layer below
        FileLayer* layer;
        std::string path; // empty for the engine's unnamed temporary files
    };

    FileLayer() = default;
    virtual ~FileLayer() = default;
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    // Registers the layer as the default one under the name; the layer must
    // outlive every file opened through it. False when the engine refuses.
    bool install(const char* name);

    virtual int read(File& f, void* buffer, int amount, sqlite3_int64 offset);
    virtual int write(File& f, const void* buffer, int amount, sqlite3_int64 offset);
    virtual int truncate(File& f, sqlite3_int64 size);
    virtual int sync(File& f, int flags);
    // A file was opened through the layer.
    virtual void opened(File& f);
    virtual int remove(const char* path, int syncDir);

    virtual int shmMap(File& f, int region, int size, int extend, void volatile** map);
    virtual int shmLock(File& f, int offset, int n, int flags);
    virtual void shmBarrier(File& f);
    virtual int shmUnmap(File& f, int deleteFlag);

    // The layer below.
    sqlite3_vfs* below() const { return m_below; }
    // The file's size in the layer below, 0 when it cannot be had.
    static sqlite3_int64 sizeOf(File& f);

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_below = nullptr;
};

} // namespace testsupport
