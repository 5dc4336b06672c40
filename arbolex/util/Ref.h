#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace arbolex {

// Base of every reference-counted object of the library. The count is
// intrusive and atomic: nodes are built on worker threads and handed to the
// GUI thread. A new object starts with a count of 0; the first Ref that takes
// it raises the count to 1, and the last Ref that lets go deletes it.
class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted &) = delete;
    RefCounted &operator=(const RefCounted &) = delete;

    void addRef() const noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int refCount() const noexcept { return m_refs.load(std::memory_order_acquire); }

protected:
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int> m_refs{0};
};

// Owning pointer to a RefCounted object. Raw pointers stay the form for
// parameters and for links that do not own (a child's parent); a raw pointer
// converts to a Ref implicitly, which then shares ownership.
template <typename T>
class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T *p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    Ref(const Ref &o) noexcept : Ref(o.m_p) {}
    Ref(Ref &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <typename U>
    Ref(const Ref<U> &o) noexcept : Ref(o.get())
    {
    }
    template <typename U>
    Ref(Ref<U> &&o) noexcept : m_p(o.detach())
    {
    }
    ~Ref()
    {
        if (m_p)
            m_p->release();
    }

    Ref &operator=(const Ref &o) noexcept
    {
        Ref(o).swap(*this);
        return *this;
    }
    Ref &operator=(Ref &&o) noexcept
    {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    template <typename U>
    Ref &operator=(const Ref<U> &o) noexcept
    {
        Ref(o).swap(*this);
        return *this;
    }
    template <typename U>
    Ref &operator=(Ref<U> &&o) noexcept
    {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref &operator=(T *p) noexcept
    {
        Ref(p).swap(*this);
        return *this;
    }

    T *get() const noexcept { return m_p; }
    T *operator->() const noexcept { return m_p; }
    T &operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    operator T *() const noexcept { return m_p; }

    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref &o) noexcept { std::swap(m_p, o.m_p); }
    // Gives up ownership without lowering the count.
    T *detach() noexcept { return std::exchange(m_p, nullptr); }

private:
    T *m_p = nullptr;
};

template <typename T, typename... Args>
Ref<T> makeRef(Args &&...args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

} // namespace arbolex
