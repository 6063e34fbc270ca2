// The players of one map by nearby cells: buckets of 4 by 4 cells, so that a monster looks only at who is near.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/outbox.h"

namespace tolvar {

class Grid {
 public:
  static constexpr int BUCKET_PX = 64;

  // A map of w by h cells.
  void resize(int w_cells, int h_cells) {
    bw_ = std::max(1, (w_cells * 16 + BUCKET_PX - 1) / BUCKET_PX);
    bh_ = std::max(1, (h_cells * 16 + BUCKET_PX - 1) / BUCKET_PX);
    buckets_.assign((size_t)bw_ * bh_, {});
  }
  // The bucket of a body whose top-left is at pixel (x, y); outside the map, the nearest.
  int bucket_of(int x, int y) const {
    int bx = std::clamp((x + 8) / BUCKET_PX, 0, bw_ - 1), by = std::clamp((y + 8) / BUCKET_PX, 0, bh_ - 1);
    return by * bw_ + bx;
  }
  void insert(int b, PlayerId id) { buckets_[(size_t)b].push_back(id); }
  void erase(int b, PlayerId id) {
    std::vector<PlayerId> &v = buckets_[(size_t)b];
    auto it = std::find(v.begin(), v.end(), id);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
  }
  // Calls f(id) for everyone in the buckets that touch the square of `r` pixels
  // around the body at (x, y); the caller measures the real distance.
  template <class F>
  void near(int x, int y, int r, F f) const {
    int cx = x + 8, cy = y + 8;
    int bx0 = std::max(0, (cx - r) / BUCKET_PX), bx1 = std::min(bw_ - 1, (cx + r) / BUCKET_PX);
    int by0 = std::max(0, (cy - r) / BUCKET_PX), by1 = std::min(bh_ - 1, (cy + r) / BUCKET_PX);
    if (cx + r < 0 || cy + r < 0) return;
    for (int by = by0; by <= by1; by++)
      for (int bx = bx0; bx <= bx1; bx++)
        for (PlayerId id : buckets_[(size_t)(by * bw_ + bx)]) f(id);
  }

 private:
  int bw_ = 1, bh_ = 1;
  std::vector<std::vector<PlayerId>> buckets_ = {{}};
};

}  // namespace tolvar
