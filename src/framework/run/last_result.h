// The result of a costly function of a few cell values, kept for the next
// cell. Neighbouring cells often share their inputs (one land use, the
// elevation of a coarser terrain model, the wind of one station), and the
// same inputs give the same result to the last bit: the function runs again
// only where an input changes. Inputs are compared bit by bit, so that 0
// and -0 or two NaNs are told apart exactly as the function would.
#ifndef KORVO_FRAMEWORK_LAST_RESULT_H
#define KORVO_FRAMEWORK_LAST_RESULT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t N, class Result = double>
class LastResult {
public:
    // compute() for `inputs`, or the kept result when they are those of the
    // last call.
    template <class F>
    const Result& get(const std::array<double, N>& inputs, F&& compute) {
        if (!valid_ || !sameBits(inputs)) {
            result_ = compute();
            inputs_ = inputs;
            valid_ = true;
        }
        return result_;
    }
    // Forgets the kept result (the function itself changed, e.g. its date).
    void clear() { valid_ = false; }

private:
    // Bit by bit, word by word: a call of memcmp costs more than the few
    // words it compares.
    bool sameBits(const std::array<double, N>& inputs) const {
        std::uint64_t a[N], b[N];
        std::memcpy(a, inputs.data(), sizeof a);
        std::memcpy(b, inputs_.data(), sizeof b);
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < N; ++i) differ |= a[i] ^ b[i];
        return differ == 0;
    }

    std::array<double, N> inputs_{};
    Result result_{};
    bool valid_ = false;
};

#endif
