// Password hashing off the world thread, and the throttle on failed logins.
#include "net/auth.h"
#include <iterator>
#include <sodium.h>

namespace tolvar {

std::string password_hash(const std::string &password) {
  if (sodium_init() < 0) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {};
  }
  return out;
}

bool password_verify(const std::string &hash, const std::string &password) {
  if (sodium_init() < 0) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void wipe(std::string &s) {
  if (!s.empty()) sodium_memzero(&s[0], s.size());
  s.clear();
}

PasswordWorker::PasswordWorker() : thread_([this] { _run(); }) {}

PasswordWorker::~PasswordWorker() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  for (AuthJob &j : jobs_) wipe(j.password);
}

void PasswordWorker::submit(AuthJob job) {
  {
    std::lock_guard<std::mutex> l(mu_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

bool PasswordWorker::cancel(uint64_t client_id) {
  std::lock_guard<std::mutex> l(mu_);
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (it->client_id != client_id) continue;
    wipe(it->password);
    jobs_.erase(it);
    return true;
  }
  return false;
}

bool PasswordWorker::poll(AuthResult &out) {
  std::lock_guard<std::mutex> l(mu_);
  if (results_.empty()) return false;
  out = std::move(results_.front());
  results_.pop_front();
  return true;
}

namespace {
// A hash string with the cost of a real one and random contents: checking a
// password against it takes as long as against a stored hash, and always fails.
std::string _dummy_hash() {
  if (sodium_init() < 0) return {};
  unsigned char salt[crypto_pwhash_SALTBYTES], hash[32];
  randombytes_buf(salt, sizeof salt);
  randombytes_buf(hash, sizeof hash);
  char salt64[64], hash64[64];
  sodium_bin2base64(salt64, sizeof salt64, salt, sizeof salt, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  sodium_bin2base64(hash64, sizeof hash64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  return "$argon2id$v=19$m=" + std::to_string(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024) +
         ",t=" + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) + ",p=1$" + salt64 + "$" + hash64;
}
}  // namespace

void PasswordWorker::_run() {
  // Ready before the first login, so that even the first check of an unknown
  // name takes as long as that of a known one.
  dummy_hash_ = _dummy_hash();
  for (;;) {
    AuthJob job;
    {
      std::unique_lock<std::mutex> l(mu_);
      cv_.wait(l, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    AuthResult r;
    r.client_id = job.client_id;
    r.peer_ip = job.peer_ip;
    r.create = job.create;
    r.name = job.name;
    if (job.create) {
      r.new_hash = password_hash(job.password);
      r.ok = !r.new_hash.empty();
    } else if (!job.stored_hash.empty()) {
      r.ok = password_verify(job.stored_hash, job.password);
    } else {
      // An unknown account costs as much as a known one, so timing tells nothing.
      password_verify(dummy_hash_, job.password);
      r.ok = false;
    }
    wipe(job.password);
    std::lock_guard<std::mutex> l(mu_);
    results_.push_back(std::move(r));
  }
}

bool LoginThrottle::blocked(const std::string &key, int64_t now) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  if (now - it->second.first >= lockout_) {
    entries_.erase(it);
    return false;
  }
  return it->second.failures >= max_;
}

void LoginThrottle::fail(const std::string &key, int64_t now) {
  // Forget windows that have run out, so guessed names cannot grow the table forever.
  if (entries_.size() > 10000) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = now - it->second.first >= lockout_ ? entries_.erase(it) : std::next(it);
    }
  }
  Entry &e = entries_[key];
  if (e.failures == 0 || now - e.first >= lockout_) {
    e.failures = 0;
    e.first = now;
  }
  e.failures++;
}

}  // namespace tolvar
