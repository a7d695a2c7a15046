#pragma once
// Writing a file whole or not at all, for every file the programs write
// under a fixed name (tavro.pro, tavro.pr1, tavronew.etl), for the
// importer's PCX, which is written a strip at a time, and for the
// exporter's files, all renamed only once all are complete.
#include <string>
#include <string_view>

// Writes `bytes` to a new file in the folder of `path` and renames it over
// `path`, so that `path` always holds either its old contents or all of the
// new ones. The new file keeps the old one's permissions. A name that is a
// symbolic link has the file it points to replaced; a name that is not a
// regular file (a device, a pipe, a folder) is refused, never replaced.
// False, with `path` as it was and nothing left behind, when any step
// fails; then `error`, when given, says which step and why.
bool replace_file_contents(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The same replacement in steps, for contents too large to hold at once:
// begin() makes the temporary file beside `path`, write() appends to it,
// commit() puts it on disk and renames it over `path`. Whatever fails, and
// when the object goes without a commit, the temporary file is removed and
// `path` stays as it was. After a failure error_number() is the errno that
// caused it.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool begin(const std::string& path, std::string* error = nullptr);
    bool write(std::string_view bytes, std::string* error = nullptr);
    // Puts `bytes` in place of those already written at `offset`; the next
    // write() still appends after the last byte.
    bool write_at(size_t offset, std::string_view bytes, std::string* error = nullptr);
    bool commit(std::string* error = nullptr);
    void abandon();
    // Closes the temporary file for a writer that opens temporary_path()
    // by name itself; commit() opens it again to put it on disk.
    bool close_descriptor(std::string* error = nullptr);
    // Removes the temporary file but keeps its name, for a writer that
    // creates temporary_path() itself and refuses a file already there.
    // The name was unique when made; commit() and abandon() act on whatever
    // the writer leaves under it.
    bool release_name(std::string* error = nullptr);

    // The name given to begin(), and the temporary file while one exists
    // (else empty).
    const std::string& path() const { return path_; }
    const std::string& temporary_path() const { return temporary_; }
    int error_number() const { return error_number_; }

private:
    bool fail(std::string* error, const std::string& what, int code);

    std::string path_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_number_ = 0;
};
