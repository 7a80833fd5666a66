// Another process on the word file, as a backup script or the sqlite3 shell would be: plain SQLite
// with its usual per-process POSIX locks, none of the program's code. Tests start it beside a
// connection of the store or the running program.
//
//   lexibell_peer touch <db>                  opens the file, reads its schema, closes it
//   lexibell_peer scalar <db> <sql>           prints the first column of the first row
//   lexibell_peer exec <db> <sql>             runs the statements; prints "ok" or the error
//   lexibell_peer hold <db> <ms>              BEGIN IMMEDIATE, prints "holding", waits, COMMIT
//   lexibell_peer hold-until-told <db>        BEGIN IMMEDIATE, prints "holding", reads its standard
//                                             input up to a line or its end, COMMIT, prints "done"
//   lexibell_peer lock <file> <start> <len> <r|w>
//                                             prints "held" when another process holds a lock
//                                             that the lock asked for would conflict with, else "free"
//
// Exit status 0 when the command ran; 2 for a wrong command line; 1 otherwise.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

sqlite3* OpenFile(const char* path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

int Touch(const char* path)
{
    sqlite3* db = OpenFile(path);
    if (!db)
        return 1;
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::puts(rc == SQLITE_OK ? "ok" : "error");
    return rc == SQLITE_OK ? 0 : 1;
}

int Scalar(const char* path, const char* sql)
{
    sqlite3* db = OpenFile(path);
    if (!db)
        return 1;
    sqlite3_stmt* stmt = nullptr;
    int status = 1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::puts(text ? text : "<null>");
            status = 0;
        } else if (rc == SQLITE_DONE) {
            std::puts("<none>");
            status = 0;
        }
    }
    if (status != 0)
        std::printf("<error> %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return status;
}

int Exec(const char* path, const char* sql)
{
    sqlite3* db = OpenFile(path);
    if (!db)
        return 1;
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        std::puts("ok");
    else
        std::printf("<error> %s\n", error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

int Hold(const char* path, int ms)
{
    sqlite3* db = OpenFile(path);
    if (!db)
        return 1;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("<error> %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    const timespec wait { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&wait, nullptr);
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::puts(rc == SQLITE_OK ? "done" : "error");
    return rc == SQLITE_OK ? 0 : 1;
}

int HoldUntilTold(const char* path)
{
    sqlite3* db = OpenFile(path);
    if (!db)
        return 1;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("<error> %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) { }
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::puts(rc == SQLITE_OK ? "done" : "error");
    std::fflush(stdout);
    return rc == SQLITE_OK ? 0 : 1;
}

int Lock(const char* path, long long start, long long length, char type)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    struct flock lock { };
    lock.l_type = type == 'w' ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    const int rc = ::fcntl(fd, F_GETLK, &lock);
    ::close(fd);
    if (rc != 0) {
        std::perror("F_GETLK");
        return 1;
    }
    std::puts(lock.l_type == F_UNLCK ? "free" : "held");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "touch") == 0 && argc == 3)
        return Touch(argv[2]);
    if (std::strcmp(command, "scalar") == 0 && argc == 4)
        return Scalar(argv[2], argv[3]);
    if (std::strcmp(command, "exec") == 0 && argc == 4)
        return Exec(argv[2], argv[3]);
    if (std::strcmp(command, "hold") == 0 && argc == 4)
        return Hold(argv[2], std::atoi(argv[3]));
    if (std::strcmp(command, "hold-until-told") == 0 && argc == 3)
        return HoldUntilTold(argv[2]);
    if (std::strcmp(command, "lock") == 0 && argc == 6 && (argv[5][0] == 'r' || argv[5][0] == 'w'))
        return Lock(argv[2], std::atoll(argv[3]), std::atoll(argv[4]), argv[5][0]);
    std::fprintf(stderr, "usage: see WordFilePeer.cpp\n");
    return 2;
}
