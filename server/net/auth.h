// Password hashing off the world thread, and the throttle on failed logins.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tolvar {

// One Argon2id job: hash a new password, or verify one against a stored hash.
struct AuthJob {
  uint64_t client_id = 0;
  std::string peer_ip;      // where the attempt came from, for the throttle
  bool create = false;      // hash `password` for a new account
  std::string name;
  std::string password;     // wiped once hashed
  std::string stored_hash;  // to verify against; empty verifies against a dummy
};

struct AuthResult {
  uint64_t client_id = 0;
  std::string peer_ip;
  bool create = false;
  bool ok = false;          // verified, or hashed
  std::string name;
  std::string new_hash;     // when create
};

// A single worker thread, so a slow hash never stalls the world tick.
class PasswordWorker {
 public:
  PasswordWorker();
  ~PasswordWorker();
  void submit(AuthJob job);
  // Takes back a job that has not started; false when it has (its result comes).
  bool cancel(uint64_t client_id);
  // Moves a finished result into `out`; false when none is ready.
  bool poll(AuthResult &out);

 private:
  void _run();
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<AuthJob> jobs_;
  std::deque<AuthResult> results_;
  bool stop_ = false;
  std::string dummy_hash_;
  std::thread thread_;
};

// Hashes with Argon2id at libsodium's interactive limits; empty on failure.
std::string password_hash(const std::string &password);
bool password_verify(const std::string &hash, const std::string &password);
// Overwrites a string's bytes before it is freed.
void wipe(std::string &s);

// Counts failed logins per key (an account name or an address) in a window of
// `lockout` seconds; at `max_failures` the key is refused until the window ends.
class LoginThrottle {
 public:
  LoginThrottle(int max_failures, int lockout_seconds) : max_(max_failures), lockout_(lockout_seconds) {}
  bool blocked(const std::string &key, int64_t now_seconds);
  void fail(const std::string &key, int64_t now_seconds);
  void clear(const std::string &key) { entries_.erase(key); }

 private:
  struct Entry {
    int failures = 0;
    int64_t first = 0;
  };
  int max_, lockout_;
  std::map<std::string, Entry> entries_;
};

}  // namespace tolvar
