/*
 * Gives tests an empty database on SQLite or on a PostgreSQL server of the test program's own. The
 * server belongs to PgCluster, a single object made on first need, which sets up a data folder,
 * starts the server and stops it when the program ends. Its constructor records a failure as text
 * instead of throwing; SqlEngineUnavailable returns that text and SqlTestDatabase throws it.
 * SqlTestDatabase then holds either a new database name on that server or a temporary folder for
 * the SQLite file, and Configure passes the matching driver and parameters to a Database.
 */
#include "support/tables/sqlservers.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "tables/database.h"
#include "tables/query.h"

extern char** environ;

namespace sulka::testing {

namespace fs = std::filesystem;

namespace {

// A folder named in the environment wins if it holds initdb. Otherwise the installed path that
// compares highest as text is taken, so 16 comes before 15. An empty result means that no server
// was found.
std::string FindServerBin() {
  std::error_code ec;
  if (const char* dir = std::getenv("SULKA_PG_BINDIR"); dir && fs::exists(fs::path(dir) / "initdb", ec)) return dir;
  std::string best;
  if (fs::is_directory("/usr/lib/postgresql", ec))
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
      if (fs::exists(e.path() / "bin" / "initdb", ec) && fs::exists(e.path() / "bin" / "pg_ctl", ec))
        best = std::max(best, (e.path() / "bin").string());
  return best;
}

// Runs a program and waits for it; its output goes to the log file.
int Run(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Standard error follows standard output into the log, so the log has to be opened first.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program that could not be started or was ended by a signal gives -1, so callers need only
  // compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as empty text. The callers that look for a process number then get 0 from
// atoi and must test for it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PgCluster {
 public:
  // Made at the first call, so tests that use SQLite alone start no server. A failed start is not
  // tried again, since the object exists with its failure text.
  static PgCluster& Get() {
    static PgCluster cluster;
    return cluster;
  }
  const std::string& Failure() const { return failure_; }
  const std::string& Socket() const { return root_; }
  const std::string& Port() const { return port_; }

  std::string NewDatabase() {
    // The databases are numbered sulka_test_1, sulka_test_2 and so on. They are not dropped one by
    // one but go with the data folder.
    const std::string name = fmt::format("sulka_test_{}", ++count_);
    Database admin("SULKA_PG_ADMIN");
    Configure(admin, "postgres");
    admin.Connect();
    Query q;
    // The query finds its connection by this name, so admin has to stay alive until the statement
    // has run.
    q.SetDatabaseName("SULKA_PG_ADMIN");
    q.SetSQLText("CREATE DATABASE " + name);
    q.ExecSQL();
    return name;
  }

  void Configure(Database& db, const std::string& name) const {
    db.SetDriverName("POSTGRESQL");
    // The folder stands in for a host name: a server name that is an absolute path makes the
    // PostgreSQL client look for its socket there.
    db.Params() = {"SERVER NAME=" + root_, "PORT=" + port_, "DATABASE=" + name, "USER NAME=postgres"};
  }

  ~PgCluster() {
    if (!started_) {
      Remove();
      return;
    }
    // pg_ctl stops the postmaster by the number in its process file and
    // waits until it is gone; should that fail, the process is killed.
    const pid_t pid = pid_t(std::atoi(ReadFile(root_ + "/data/postmaster.pid").c_str()));
    // The process number was read beforehand because a server that stops removes that file. It
    // must be above 0 here, as kill with 0 would signal the test program's own process group.
    if (Run(AsUser({bin_ + "/pg_ctl", "-D", root_ + "/data", "-w", "-t", "60", "stop", "-m", "immediate"}), log_) != 0 &&
        pid > 0)
      kill(pid, SIGKILL);
    Remove();
  }

 private:
  PgCluster() {
    bin_ = FindServerBin();
    if (bin_.empty()) {
      failure_ = "PostgreSQL není nainstalován (chybí initdb a pg_ctl v /usr/lib/postgresql/*/bin).";
      return;
    }
    StopOrphans();
    // The folder names the test program, so that a later one can stop a
    // server whose program died before it could.
    std::string templ = (fs::temp_directory_path() / fmt::format("sulka-pg-{}-XXXXXX", getpid())).string();
    if (!mkdtemp(templ.data())) {
      failure_ = "Nelze vytvořit dočasnou složku serveru.";
      return;
    }
    root_ = templ;
    // The log lies beside the folder, not in it, so it has to be removed separately.
    log_ = root_ + ".log";
    if (geteuid() == 0) {
      // The server refuses to run as root: an unprivileged user owns its folder.
      for (const char* name : {"postgres", "nobody"})
        if (const passwd* pw = getpwnam(name)) {
          user_ = name;
          if (chown(root_.c_str(), pw->pw_uid, pw->pw_gid) != 0) failure_ = "Nelze předat složku serveru.";
          break;
        }
      if (user_.empty()) failure_ = "Není uživatel, pod kterým by server běžel.";
      if (!failure_.empty()) return;
    }
    // The port falls between 20000 and 39999 and follows the process number, so 45123 gives 25123.
    // It is also part of the socket's file name.
    port_ = std::to_string(20000 + getpid() % 20000);
    if (Run(AsUser({bin_ + "/initdb", "-D", root_ + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8",
                    "--locale=C", "--no-sync"}),
            log_) != 0) {
      failure_ = "initdb selhal: " + ReadFile(log_);
      return;
    }
    // pg_ctl -w returns once the server accepts connections.
    const std::string opts = fmt::format("-k {} -p {} -c listen_addresses= -F", root_, port_);
    if (Run(AsUser({bin_ + "/pg_ctl", "-D", root_ + "/data", "-o", opts, "-l", root_ + "/server.log", "-w", "-t",
                    "120", "start"}),
            log_) != 0) {
      failure_ = "Server PostgreSQL se nespustil: " + ReadFile(log_) + ReadFile(root_ + "/server.log");
      return;
    }
    // Set last, since the destructor asks pg_ctl to stop a server only when this is true.
    started_ = true;
  }

  // Servers left by test programs that are gone (killed, or aborted by a
  // sanitizer): stopped and removed.
  void StopOrphans() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("sulka-pg-", 0) != 0 || !e.is_directory(ec)) continue;
      // The number follows the nine characters of the prefix, and atoi stops at the next dash:
      // "sulka-pg-4711-Ab12Cd" gives 4711.
      const pid_t owner = pid_t(std::atoi(name.c_str() + 9));
      // Signal 0 only asks whether the process exists. A refusal for lack of rights also means
      // that it does, so ESRCH alone marks the owner as gone.
      if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
      const pid_t server = pid_t(std::atoi(ReadFile((e.path() / "data" / "postmaster.pid").string()).c_str()));
      // Only the postmaster of that folder, never a process that took its number since.
      const std::string cmd = ReadFile(fmt::format("/proc/{}/cmdline", server));
      // SIGQUIT makes the postmaster shut down at once, without the orderly end that its doomed
      // data does not need.
      if (server > 0 && cmd.find(e.path().string()) != std::string::npos) kill(server, SIGQUIT);
      fs::remove_all(e.path(), ec);
      fs::remove(e.path().string() + ".log", ec);
    }
  }

  // Puts runuser in front of the command when the tests run as root; otherwise the command stays
  // as it is.
  std::vector<std::string> AsUser(std::vector<std::string> args) const {
    if (user_.empty()) return args;
    args.insert(args.begin(), {"runuser", "-u", user_, "--"});
    return args;
  }

  void Remove() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
    if (!log_.empty()) fs::remove(log_, ec);
  }

  // An empty root_ or log_ means there is nothing to remove, an empty user_ that commands run as
  // the current user, and an empty failure_ that the server is up.
  std::string bin_, root_, log_, user_, port_, failure_;
  bool started_ = false;
  int count_ = 0;
};

}  // namespace

// Google Test accepts only letters, digits and underscores in the name of a parameterised test.
std::string SqlEngineName(const ::testing::TestParamInfo<SqlEngine>& info) {
  return info.param == SqlEngine::Sqlite ? "Sqlite" : "Postgres";
}

std::string SqlEngineUnavailable(SqlEngine engine) {
  if (engine == SqlEngine::Sqlite) return {};
  return PgCluster::Get().Failure();
}

SqlTestDatabase::SqlTestDatabase(SqlEngine engine) : engine_(engine) {
  if (engine == SqlEngine::Postgres) {
    if (!PgCluster::Get().Failure().empty()) throw std::runtime_error(PgCluster::Get().Failure());
    name_ = PgCluster::Get().NewDatabase();
    // folder_ stays empty for PostgreSQL, so the destructor has nothing to remove and the database
    // lasts as long as the server.
    return;
  }
  std::string templ = (fs::temp_directory_path() / "sulka-sql-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  folder_ = templ;
}

SqlTestDatabase::~SqlTestDatabase() {
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string SqlTestDatabase::Driver() const { return engine_ == SqlEngine::Sqlite ? "SQLITE" : "POSTGRESQL"; }

std::vector<std::string> SqlTestDatabase::Params() const {
  // The file sits in the object's own folder, so this object must outlive the connections that use
  // it.
  if (engine_ == SqlEngine::Sqlite) return {"DATABASE=" + folder_ + "/plan.sqlite"};
  const PgCluster& c = PgCluster::Get();
  return {"SERVER NAME=" + c.Socket(), "PORT=" + c.Port(), "DATABASE=" + name_, "USER NAME=postgres"};
}

void SqlTestDatabase::Configure(Database& db) const {
  db.SetDriverName(Driver());
  db.Params() = Params();
}

}  // namespace sulka::testing
