"""Road centre lines (closed and open splines resampled by arc length), their frames and
banking, nearest-road queries and a deterministic 2-D value noise for terrain."""
import math
import random


def catmull_rom(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2
                        + (-a + 3 * b - 3 * c + d) * t3) for a, b, c, d in zip(p0, p1, p2, p3))


def dense_curve(points, closed, per_segment=24):
    """Points (x, y, z) along a Catmull-Rom spline through `points`. An open curve runs from
    the second to the second-to-last point (the outer two only shape the ends)."""
    n = len(points)
    out = []
    if closed:
        for k in range(n):
            p0, p1, p2, p3 = points[k - 1], points[k], points[(k + 1) % n], points[(k + 2) % n]
            for j in range(per_segment):
                out.append(catmull_rom(p0, p1, p2, p3, j / per_segment))
    else:
        for k in range(1, n - 2):
            p0, p1, p2, p3 = points[k - 1], points[k], points[k + 1], points[k + 2]
            for j in range(per_segment):
                out.append(catmull_rom(p0, p1, p2, p3, j / per_segment))
        out.append(points[n - 2])
    return out


def resample(dense, spacing, closed):
    """Resamples a polyline at equal arc lengths close to `spacing` (horizontal distance).
    A closed curve gives n points (the first is not repeated); an open one n + 1 points with
    both ends kept exactly."""
    pts = dense + [dense[0]] if closed else dense
    cum = [0.0]
    for a, b in zip(pts, pts[1:]):
        cum.append(cum[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))
    total = cum[-1]
    n = max(3, int(round(total / spacing)))
    step = total / n
    out = []
    j = 0
    for i in range(n if closed else n + 1):
        target = min(i * step, total)
        while j < len(cum) - 2 and cum[j + 1] < target:
            j += 1
        seg = cum[j + 1] - cum[j]
        t = 0.0 if seg == 0 else (target - cum[j]) / seg
        a, b = pts[j], pts[j + 1]
        out.append(tuple(a[k] + (b[k] - a[k]) * t for k in range(3)))
    return out, total


class Path:
    """A road centre line sampled every few metres, with a frame per sample.

    For each sample: position (x, y, z); forward (fx, fz) and right (rx, rz) unit vectors in
    the ground plane; the bank as the slope across the road (the road surface rises by
    `bank` per metre to the right); the distance along the path.
    """

    def __init__(self, positions, closed, max_bank_deg=7.0, bank_per_curvature=260.0):
        self.pos = positions
        self.closed = closed
        n = len(positions)
        self.n = n
        self.fwd = []
        for i in range(n):
            a = positions[(i - 1) % n] if (closed or i > 0) else positions[i]
            b = positions[(i + 1) % n] if (closed or i < n - 1) else positions[i]
            dx, dz = b[0] - a[0], b[2] - a[2]
            l = math.hypot(dx, dz) or 1.0
            self.fwd.append((dx / l, dz / l))
        self.right = [(f[1], -f[0]) for f in self.fwd]
        self.arc = [0.0]
        for i in range(1, n + (1 if closed else 0)):
            a, b = positions[i - 1], positions[i % n]
            self.arc.append(self.arc[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))
        self.length = self.arc[-1]
        # Signed curvature: negative in right-hand bends. Banking raises the outer edge.
        curv = []
        for i in range(n):
            if not closed and (i == 0 or i == n - 1):
                curv.append(0.0)
                continue
            f0, f1 = self.fwd[(i - 1) % n], self.fwd[(i + 1) % n]
            cross = f0[0] * f1[1] - f0[1] * f1[0]
            dist = self._dist(i - 1, i + 1)
            curv.append(math.asin(max(-1.0, min(1.0, cross))) / max(dist, 1e-3))
        self.curvature = self._smooth(curv, 3)
        lim = math.tan(math.radians(max_bank_deg))
        # In a right-hand bend (negative curvature) the left edge (negative offsets) rises.
        self.bank = [max(-lim, min(lim, c * bank_per_curvature * math.tan(math.radians(1.0))))
                     for c in self.curvature]

    def _dist(self, i, j):
        n = self.n
        a, b = self.pos[i % n], self.pos[j % n]
        return math.hypot(b[0] - a[0], b[2] - a[2])

    def _smooth(self, values, radius):
        n = len(values)
        out = []
        for i in range(n):
            acc, cnt = 0.0, 0
            for k in range(-radius, radius + 1):
                j = i + k
                if self.closed:
                    j %= n
                elif j < 0 or j >= n:
                    continue
                acc += values[j]
                cnt += 1
            out.append(acc / cnt)
        return out

    def point(self, i, s, lift=0.0):
        """The road surface point at sample i, s metres to the right of the centre line."""
        i %= self.n
        x, y, z = self.pos[i]
        r = self.right[i]
        return (x + r[0] * s, y + s * self.bank[i] + lift, z + r[1] * s)


class NearestRoad:
    """Nearest point on any road centre line, found through a bucket grid of segments."""

    def __init__(self, paths, cell=24.0):
        self.cell = cell
        self.segments = []
        self.buckets = {}
        for path in paths:
            count = path.n if path.closed else path.n - 1
            for i in range(count):
                j = (i + 1) % path.n
                seg = (path.pos[i], path.pos[j], path.bank[i], path.bank[j])
                idx = len(self.segments)
                self.segments.append(seg)
                (x0, _, z0), (x1, _, z1) = seg[0], seg[1]
                for bx in range(int(math.floor(min(x0, x1) / cell)), int(math.floor(max(x0, x1) / cell)) + 1):
                    for bz in range(int(math.floor(min(z0, z1) / cell)), int(math.floor(max(z0, z1) / cell)) + 1):
                        self.buckets.setdefault((bx, bz), []).append(idx)

    def query(self, x, z, max_rings=6):
        """(distance, signed lateral offset, centre height, bank) of the nearest centre-line
        point; lateral offsets are positive to the right of the road's direction."""
        bx, bz = int(math.floor(x / self.cell)), int(math.floor(z / self.cell))
        best = None
        for ring in range(max_rings + 1):
            cands = set()
            for i in range(bx - ring, bx + ring + 1):
                for j in range(bz - ring, bz + ring + 1):
                    if max(abs(i - bx), abs(j - bz)) == ring:
                        cands.update(self.buckets.get((i, j), ()))
            for idx in cands:
                r = self._seg(idx, x, z)
                if best is None or r[0] < best[0]:
                    best = r
            # A hit within this ring can only be beaten by a segment of the next ring.
            if best is not None and best[0] <= ring * self.cell:
                break
        if best is None:
            best = min((self._seg(i, x, z) for i in range(len(self.segments))), key=lambda r: r[0])
        return best

    def _seg(self, idx, x, z):
        a, b, ba, bb = self.segments[idx]
        dx, dz = b[0] - a[0], b[2] - a[2]
        l2 = dx * dx + dz * dz or 1e-9
        t = max(0.0, min(1.0, ((x - a[0]) * dx + (z - a[2]) * dz) / l2))
        px, pz = a[0] + dx * t, a[2] + dz * t
        d = math.hypot(x - px, z - pz)
        l = math.sqrt(l2)
        # right of the direction (fx, fz) is (fz, -fx)
        s = ((x - px) * dz - (z - pz) * dx) / l
        return (d, s, a[1] + (b[1] - a[1]) * t, ba + (bb - ba) * t)


class Noise2D:
    """Smooth 2-D value noise over an unbounded plane from a hashed lattice."""

    def __init__(self, seed, cell=40.0, octaves=3):
        self.seed = seed
        self.cell = cell
        self.octaves = octaves
        self.cache = {}

    def _lattice(self, i, j, o):
        key = (i, j, o)
        v = self.cache.get(key)
        if v is None:
            v = random.Random("%s:%d:%d:%d" % (self.seed, i, j, o)).random()
            self.cache[key] = v
        return v

    def __call__(self, x, z):
        total, amp, norm, cell = 0.0, 1.0, 0.0, self.cell
        for o in range(self.octaves):
            fx, fz = x / cell, z / cell
            i, j = math.floor(fx), math.floor(fz)
            tx, tz = fx - i, fz - j
            tx, tz = tx * tx * (3 - 2 * tx), tz * tz * (3 - 2 * tz)
            a = self._lattice(i, j, o)
            b = self._lattice(i + 1, j, o)
            c = self._lattice(i, j + 1, o)
            d = self._lattice(i + 1, j + 1, o)
            total += amp * (a + (b - a) * tx + (c - a) * tz + (a - b - c + d) * tx * tz)
            norm += amp
            amp *= 0.5
            cell *= 0.5
        return total / norm
