#pragma once

#include <utility>

// Installs a stand-in responder that answers in the user's place (a test's)
// for as long as it lives, then puts back the one before. Owner keeps its
// responder, of type Owner::Responder, in Owner::responder() and makes this
// class a friend.
template <class Owner>
class ScopedStandIn
{
public:
    using Responder = typename Owner::Responder;

    explicit ScopedStandIn(Responder standIn) : m_previous(std::move(Owner::responder()))
    {
        Owner::responder() = std::move(standIn);
    }
    ~ScopedStandIn() { Owner::responder() = std::move(m_previous); }
    ScopedStandIn(const ScopedStandIn &) = delete;
    ScopedStandIn &operator=(const ScopedStandIn &) = delete;

private:
    Responder m_previous;
};
