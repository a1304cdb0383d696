// A real MariaDB server for one test program: its data folder in a fresh temporary folder, a socket
// only (no network), started with the Debian packages' programs and stopped by its process id.
// When the programs are missing or the server does not come up, start() says why and the test
// skips; it never passes without a server.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvara::testing {

class MariaDb {
  public:
    MariaDb() = default;
    ~MariaDb() { stop(); }
    MariaDb(const MariaDb&) = delete;
    MariaDb& operator=(const MariaDb&) = delete;

    // Empty when the server runs; otherwise the reason it does not. `options` go to the server
    // after its stock defaults ("--character-set-server=utf8mb4").
    std::string start(const std::string& options = {}) {
        const std::string server = find_program("mariadbd");
        const std::string install = find_program("mariadb-install-db");
        client_ = find_program("mariadb");
        admin_ = find_program("mariadb-admin");
        if (server.empty() || install.empty() || client_.empty() || admin_.empty())
            return "mariadb-server and mariadb-client are not installed";
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvara-mdb-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return "no temporary folder";
        dir_ = tmpl;
        // The server refuses to run as root unless told to, and --user is only for root.
        const std::string user = ::geteuid() == 0 ? " --user=root" : "";
        const std::string d = dir_.string();
        if (run(install + " --no-defaults" + user + " --datadir=" + d + "/data" +
                " --auth-root-authentication-method=normal --skip-test-db > " + d +
                "/install.log 2>&1") != 0)
            return "mariadb-install-db failed (see " + d + "/install.log)";
        if (run(server + " --no-defaults" + user + " --datadir=" + d + "/data --socket=" +
                socket() + " --pid-file=" + d + "/pid --skip-networking --log-error=" + d +
                "/err.log --innodb-buffer-pool-size=16M " + options + " > /dev/null 2>&1 &") != 0)
            return "mariadbd did not start";
        for (int i = 0; i < 300; ++i) {
            if (run(admin_ + " --no-defaults --socket=" + socket() +
                    " -uroot ping > /dev/null 2>&1") == 0) {
                pid_ = read_pid();
                if (pid_ > 0) return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "the server did not answer within 30 s (see " + d + "/err.log)";
    }

    void stop() {
        if (pid_ <= 0) {
            remove_dir();
            return;
        }
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 300 && ::kill(pid_, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::kill(pid_, 0) == 0) ::kill(pid_, SIGKILL);
        pid_ = -1;
        remove_dir();
    }

    // Runs `sql` in `db` (empty: none); the client's output, tab-separated rows; exit status in
    // *status.
    std::string query(const std::string& sql, const std::string& db = {}, int* status = nullptr) {
        const std::filesystem::path file = dir_ / "query.sql";
        std::ofstream(file, std::ios::binary) << sql;
        return load(file, db, status);
    }

    // Loads a file of statements into `db` as a script would: the client with its own defaults,
    // every statement of the file in order, stopping at the first error.
    std::string load(const std::filesystem::path& file, const std::string& db,
                     int* status = nullptr) {
        const std::string out = (dir_ / "out.txt").string();
        int rc = run(client_ + " --no-defaults --socket=" + socket() + " -uroot -B -N " + db +
                     " < " + file.string() + " > " + out + " 2>&1");
        if (status) *status = rc;
        std::ifstream in(out, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    static int run(const std::string& command) {
        int rc = std::system(command.c_str());
        return rc == -1 ? -1 : WEXITSTATUS(rc);
    }
    static std::string find_program(const std::string& name) {
        std::vector<std::string> dirs = {"/usr/sbin", "/usr/bin", "/usr/local/sbin",
                                         "/usr/local/bin"};
        if (const char* path = std::getenv("PATH")) {
            std::stringstream s(path);
            std::string d;
            while (std::getline(s, d, ':'))
                if (!d.empty()) dirs.push_back(d);
        }
        for (const std::string& d : dirs) {
            std::filesystem::path p = std::filesystem::path(d) / name;
            if (::access(p.c_str(), X_OK) == 0) return p.string();
        }
        return {};
    }
    std::string socket() const { return (dir_ / "sock").string(); }
    pid_t read_pid() const {
        std::ifstream in(dir_ / "pid");
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
    void remove_dir() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }

    std::filesystem::path dir_;
    std::string client_, admin_;
    pid_t pid_ = -1;
};

}  // namespace kelvara::testing
