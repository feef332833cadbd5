#pragma once
// A growing array of plain values on the C heap: the .xls reading program needs no C++ runtime
// library, so it starts faster.

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace xls_reader {

// Ends the program with the answer that the memory it may take is not enough (xls_reader_main).
[[noreturn]] void out_of_memory();

template <typename T>
class Array {
public:
    explicit Array(std::size_t n = 0) : p_(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)))), n_(n), cap_(n ? n : 1)
    {
        if (!p_)
            out_of_memory();
    }
    ~Array() { std::free(p_); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    void push_back(T v)
    {
        if (n_ == cap_)
            grow(n_ + 1);
        p_[n_++] = v;
    }
    void append(const T* v, std::size_t n)
    {
        if (cap_ - n_ < n)
            grow(n_ + n);
        std::memcpy(p_ + n_, v, n * sizeof(T));
        n_ += n;
    }
    // Grows by `n` values of zero bytes, for a read to fill.
    T* extend(std::size_t n)
    {
        if (cap_ - n_ < n)
            grow(n_ + n);
        std::memset(p_ + n_, 0, n * sizeof(T));
        n_ += n;
        return p_ + n_ - n;
    }
    std::size_t size() const { return n_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }

private:
    void grow(std::size_t at_least)
    {
        std::size_t cap = cap_;
        while (cap < at_least)
            cap *= 2;
        T* q = static_cast<T*>(std::realloc(p_, cap * sizeof(T)));
        if (!q)
            out_of_memory();
        p_ = q;
        cap_ = cap;
    }

    T* p_;
    std::size_t n_, cap_;
};

} // namespace xls_reader
