/*
 * Runs a program as a child process whose working directory, settings and output all stay in one
 * temporary folder. Launching stores the child's pid, waiting reaps it and sets the pid back to
 * -1, and that value tells the other methods there is nothing to signal or kill. Output is read
 * back from files, so it remains available after the child ends.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

ProgramRun::ProgramRun(const std::string& prefijo) {
    std::string plantilla = (fs::temp_directory_path() / (prefijo + "-XXXXXX")).string();
    if (mkdtemp(plantilla.data()) != nullptr) dir_ = plantilla;
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
}

// No PATH search is done, and a relative program path would be resolved after the change of
// folder, so pass an absolute one.
bool ProgramRun::Lanzar(const std::string& programa, const std::vector<std::string>& args) {
    std::vector<std::string> todos = {programa};
    todos.insert(todos.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> entorno;
    for (char** e = environ; *e != nullptr; ++e) {
        // The inherited value is dropped (16 is the length of the prefix), so that the one added
        // below is the only one.
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) entorno.emplace_back(*e);
    }
    entorno.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    std::vector<char*> envp;
    for (std::string& e : entorno) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acciones, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&acciones, dir_.c_str());
    const int r = posix_spawn(&pid_, programa.c_str(), &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) pid_ = -1;
    return r == 0;
}

int ProgramRun::Esperar(std::chrono::seconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    int estado = 0;
    while (pid_ > 0) {
        // The child is checked before the clock, so one that has already ended gives its status
        // even past the limit.
        const pid_t r = waitpid(pid_, &estado, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        }
        if (std::chrono::steady_clock::now() > fin) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void ProgramRun::Senal(int s) const {
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    if (pid_ > 0) kill(pid_, s);
}

std::string ProgramRun::Archivo(const std::string& nombre) const {
    std::ifstream in(dir_ / nombre, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
