// A general scope exit, for undo work that has no handle to own.
#pragma once

#include <type_traits>
#include <utility>

// Runs a function when the scope ends, also when an exception passes through,
// unless Dismiss() was called first.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) noexcept(std::is_nothrow_move_constructible_v<F>) : f_(std::move(f)) {}
  ~ScopeExit() {
    if (active_) f_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  void Dismiss() noexcept { active_ = false; }

 private:
  F f_;
  bool active_ = true;
};
