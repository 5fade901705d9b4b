/*
 * Ties a component to a slot in the Detour crowd. Place puts the agent on the navmesh and obtains
 * the slot, SetDestination hands the crowd a target, and AfterCrowdStep copies position and
 * velocity back, measures the way left, detects arrival and moves the transform. A negative
 * crowdIndex_ means no slot, and crowd calls are then skipped. The path flags and destination_ are
 * kept here, apart from the crowd's own target, so a halted or re-placed agent can ask for its
 * walk again.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"

namespace engine {

namespace {
// Closer than this to the end of its path an agent counts as there even with no stopping
// distance (the crowd eases into its target and would otherwise creep for seconds).
constexpr float kArriveEpsilon = 0.05f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Both ranges grow with the radius: 0.4 gives a neighbour search of 4.8 and a path optimisation
// range of 12.
dtCrowdAgentParams ParamsOf(const NavMeshAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = a.radius_;
    p.height = a.height_;
    p.maxAcceleration = a.acceleration_;
    p.maxSpeed = a.speed_;
    p.collisionQueryRange = a.radius_ * 12.f;
    p.pathOptimizationRange = a.radius_ * 30.f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // An index into the crowd's table of avoidance settings. The separation weight below counts
    // only because DT_CROWD_SEPARATION is set.
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2.f;
    return p;
}

// The navmesh polygon and point nearest `p` within the crowd's search box.
bool Nearest(dtCrowd& crowd, const Vector3& p, dtPolyRef& ref, Vector3& out) {
    float nearest[3];
    ref = 0;
    // findNearestPoly also succeeds when the box holds no polygon and then leaves the ref at zero,
    // so both the status and the ref are tested.
    if (dtStatusFailed(crowd.getNavMeshQuery()->findNearestPoly(&p.x, crowd.getQueryHalfExtents(),
                                                                crowd.getFilter(0), &ref, nearest)) ||
        !ref)
        return false;
    out = Vector3{nearest[0], nearest[1], nearest[2]};
    return true;
}
}  // namespace

void NavMeshAgent::OnEnable() {
    Navigation* nav = GetNavigation(GetWorld());
    if (!nav) {
        GetWorld().Logger().Warningf("NavMeshAgent on '{}': the world has no navigation",
                                     GetGameObject().Name());
        return;
    }
    nav->AddAgent(*this);
}

// hasPath_ and destination_ survive disabling; only the link to the navigation and the velocity
// are cleared.
void NavMeshAgent::OnDisable() {
    if (nav_) nav_->RemoveAgent(*this);
    nav_ = nullptr;
    velocity_ = Vector3{0.f};
}

// Takes a transform position and subtracts the base offset to get the navmesh point: y 3 with
// offset 1 searches at y 2. The old slot is given up before a new one is sought, so on failure
// crowdIndex_ stays -1 and navPosition_ holds the unsnapped point.
void NavMeshAgent::Place(Navigation& nav, const Vector3& position, bool keepDestination) {
    dtCrowd* crowd = nav.Crowd();
    if (crowd && crowdIndex_ >= 0) crowd->removeAgent(crowdIndex_);
    crowdIndex_ = -1;
    lastWritten_ = position;
    navPosition_ = position - Vector3{0.f, baseOffset_, 0.f};
    if (!crowd) return;
    dtPolyRef ref;
    Vector3 onMesh;
    if (!Nearest(*crowd, navPosition_, ref, onMesh)) return;  // off the navmesh: it stays put
    dtCrowdAgentParams params = ParamsOf(*this);
    crowdIndex_ = crowd->addAgent(&onMesh.x, &params);
    if (crowdIndex_ < 0) {
        GetWorld().Logger().Warningf("NavMeshAgent on '{}': the crowd is full ({} agents)",
                                     GetGameObject().Name(), nav.maxAgents);
        return;
    }
    navPosition_ = onMesh;
    // A fresh slot has no target, so a kept destination must be requested again. A stopped agent
    // gets its request from SetIsStopped(false) instead.
    if (keepDestination && hasPath_ && !stopped_) RequestMove(nav);
}

// Looks the polygon up anew from destination_ on each call, because a stored polygon ref would not
// be valid in another navmesh.
void NavMeshAgent::RequestMove(Navigation& nav) {
    dtCrowd* crowd = nav.Crowd();
    if (!crowd || crowdIndex_ < 0) return;
    dtPolyRef ref;
    Vector3 onMesh;
    if (Nearest(*crowd, destination_, ref, onMesh)) crowd->requestMoveTarget(crowdIndex_, ref, &onMesh.x);
}

// The checks that return false come before any field changes, which is what preserves the old
// destination. A stopped agent still accepts the target and returns true, but the crowd hears of
// it only on release.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!nav_ || !nav_->Crowd() || crowdIndex_ < 0) return false;
    dtPolyRef ref;
    Vector3 onMesh;
    if (!Nearest(*nav_->Crowd(), target, ref, onMesh)) return false;
    // The caller's point is stored, not the snapped one, so Destination() returns exactly what was
    // asked for.
    destination_ = target;
    hasPath_ = true;
    arrived_ = false;
    // Until the crowd plans the path, the straight distance is the best estimate there is.
    remainingDistance_ = glm::distance(navPosition_, onMesh);
    if (!stopped_) nav_->Crowd()->requestMoveTarget(crowdIndex_, ref, &onMesh.x);
    return true;
}

bool NavMeshAgent::Warp(const Vector3& position) {
    if (!nav_ || !nav_->Crowd()) return false;
    hasPath_ = false;
    arrived_ = false;
    remainingDistance_ = kInf;
    velocity_ = Vector3{0.f};
    // `position` is at navmesh level while Place expects transform height, so the offset is added
    // here and taken off again there. The path is already dropped by now, whether or not the
    // placement succeeds.
    Place(*nav_, position + Vector3{0.f, baseOffset_, 0.f}, false);
    if (crowdIndex_ < 0) return false;
    Vector3 placed = navPosition_ + Vector3{0.f, baseOffset_, 0.f};
    GetTransform().SetPosition(placed);
    lastWritten_ = placed;
    return true;
}

void NavMeshAgent::ResetPath() {
    hasPath_ = false;
    arrived_ = false;
    remainingDistance_ = kInf;
    if (nav_ && nav_->Crowd() && crowdIndex_ >= 0) nav_->Crowd()->resetMoveTarget(crowdIndex_);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    if (!nav_ || !nav_->Crowd() || crowdIndex_ < 0) return;
    // Stopping clears only the crowd's target. hasPath_ stays true and remainingDistance_ keeps
    // its last value until the walk resumes; an agent that had already arrived is not sent off
    // again.
    if (stopped)
        nav_->Crowd()->resetMoveTarget(crowdIndex_);
    else if (hasPath_ && !arrived_)
        RequestMove(*nav_);
}

void NavMeshAgent::SetSpeed(float speed) {
    // Negative speeds become zero. The value is kept even without a slot, since Place reads it
    // through ParamsOf.
    speed_ = std::max(0.f, speed);
    if (nav_) PushParameters(*nav_);
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    acceleration_ = std::max(0.f, acceleration);
    if (nav_) PushParameters(*nav_);
}

void NavMeshAgent::PushParameters(Navigation& nav) {
    if (!nav.Crowd() || crowdIndex_ < 0) return;
    // updateAgentParameters replaces the whole parameter block, so it is rebuilt from all the
    // fields rather than patched.
    dtCrowdAgentParams params = ParamsOf(*this);
    nav.Crowd()->updateAgentParameters(crowdIndex_, &params);
}

bool NavMeshAgent::PathPending() const {
    if (!nav_ || !nav_->Crowd() || crowdIndex_ < 0 || !hasPath_) return false;
    const dtCrowdAgent* ag = nav_->Crowd()->getAgent(crowdIndex_);
    // The crowd plans over several updates: request noted, waiting for a place in the path queue,
    // waiting for the result.
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

NavMeshPathStatus NavMeshAgent::PathStatus() const {
    if (!nav_ || !nav_->Crowd() || crowdIndex_ < 0 || !hasPath_) return NavMeshPathStatus::PathInvalid;
    const dtCrowdAgent* ag = nav_->Crowd()->getAgent(crowdIndex_);
    // Tested before `partial`, since a failed request would otherwise be reported as a complete or
    // partial path.
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) return NavMeshPathStatus::PathInvalid;
    return ag->partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

bool NavMeshAgent::IsOnNavMesh() const {
    if (!nav_ || !nav_->Crowd() || crowdIndex_ < 0) return false;
    // Having a slot is not enough: the crowd uses other states for an agent that lost its polygon
    // or is crossing an off-mesh link.
    return nav_->Crowd()->getAgent(crowdIndex_)->state == DT_CROWDAGENT_STATE_WALKING;
}

void NavMeshAgent::AfterCrowdStep(Navigation& nav, float dt) {
    dtCrowd* crowd = nav.Crowd();
    if (!crowd || crowdIndex_ < 0) return;
    const dtCrowdAgent* ag = crowd->getAgent(crowdIndex_);
    navPosition_ = Vector3{ag->npos[0], ag->npos[1], ag->npos[2]};
    velocity_ = Vector3{ag->vel[0], ag->vel[1], ag->vel[2]};

    // While planning is pending, the straight-line estimate from SetDestination is left standing.
    if (hasPath_ && !PathPending()) {
        const bool moving = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
        // Along the corners the crowd is steering by; past the last one, straight to the end.
        float remaining = 0.f;
        Vector3 from = navPosition_;
        bool reachedEnd = false;
        // The crowd holds just the next few corners. Legs of 3 and 4 with the target 5 beyond the
        // last corner give 12; if a corner carries the end flag, the sum stops at 7.
        for (int i = 0; i < ag->ncorners; ++i) {
            Vector3 c{ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]};
            remaining += glm::distance(from, c);
            from = c;
            if (ag->cornerFlags[i] & DT_STRAIGHTPATH_END) reachedEnd = true;
        }
        if (!reachedEnd && moving)
            remaining += glm::distance(from, Vector3{ag->targetPos[0], ag->targetPos[1], ag->targetPos[2]});
        if (moving) remainingDistance_ = remaining;
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) remainingDistance_ = kInf;
        // A stopping distance of 0 becomes 0.05, while 1.5 stays 1.5. After the reset the target
        // is no longer valid, so this branch cannot run again until a new request; hasPath_ stays
        // true.
        if (moving && remaining <= std::max(stoppingDistance_, kArriveEpsilon)) {
            // Arrival stops the agent where it stands instead of letting it coast past the
            // stopping distance (a monster must halt at its kill range, not in its victim).
            crowd->resetMoveTarget(crowdIndex_);
            dtCrowdAgent* editable = crowd->getEditableAgent(crowdIndex_);
            // Actual, avoidance-adjusted and desired velocity are all cleared. Otherwise the
            // acceleration limit would brake gradually: from 3.5 at 8 per second squared, the
            // agent would slide about 0.77 further.
            for (float* v : {editable->vel, editable->nvel, editable->dvel})
                v[0] = v[1] = v[2] = 0.f;
            velocity_ = Vector3{0.f};
            arrived_ = true;
        }
    }

    if (updatePosition_) {
        Vector3 p = navPosition_ + Vector3{0.f, baseOffset_, 0.f};
        GetTransform().SetPosition(p);
        lastWritten_ = p;
    }
    if (updateRotation_ && dt > 0.f) {
        Vector3 flat{velocity_.x, 0.f, velocity_.z};
        // The squared length is compared, so below a speed of 0.01 the agent keeps its facing
        // instead of turning with noise.
        if (glm::dot(flat, flat) > 1e-4f) {
            float current = GetTransform().EulerAngles().y;
            // With x as the first argument, walking along +Z gives 0 degrees and along +X gives
            // 90.
            float wanted = std::atan2(flat.x, flat.z) * kRadToDeg;
            // The turn per step is capped: at 720 degrees per second and dt 0.02, a difference of
            // 90 turns the agent by 14.4.
            float turned =
                current + std::clamp(DeltaAngle(current, wanted), -angularSpeed_ * dt, angularSpeed_ * dt);
            Vector3 e = GetTransform().EulerAngles();
            GetTransform().SetEulerAngles({e.x, turned, e.z});
        }
    }
}

// Only settings and two methods are registered; path state and the crowd slot are left out.
void NavMeshAgent::Register(TypeRegistry& types) {
    types.Register<NavMeshAgent>("NavMeshAgent")
        .Field("_speed", &NavMeshAgent::speed_)
        .Field("_angularSpeed", &NavMeshAgent::angularSpeed_)
        .Field("_acceleration", &NavMeshAgent::acceleration_)
        .Field("_stoppingDistance", &NavMeshAgent::stoppingDistance_)
        .Field("_radius", &NavMeshAgent::radius_)
        .Field("_height", &NavMeshAgent::height_)
        .Field("_baseOffset", &NavMeshAgent::baseOffset_)
        .Field("_updatePosition", &NavMeshAgent::updatePosition_)
        .Field("_updateRotation", &NavMeshAgent::updateRotation_)
        .Method("ResetPath", &NavMeshAgent::ResetPath)
        .Method("SetIsStopped", &NavMeshAgent::SetIsStopped);
}

}  // namespace engine
