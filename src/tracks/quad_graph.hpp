// QuadGraph: the driveline of a lap track, a directed graph of nodes over the track's quads.
#pragma once

#include "tracks/graph_node.hpp"
#include "tracks/sector_grid.hpp"
#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class btTransform;
class Quad;
class QuadSet;
class XMLNode;

/** The driveline graph of the loaded lap track (one at a time, `m_quad_graph`).
 *
 *  Built from the quad file and the graph file (or, without a graph file, as the loop over all
 *  quads in file order). It knows successors and predecessors, distances and headings between
 *  nodes, each node's distance from the start line, the turns ahead, the successor that leads to
 *  any node, and the check lines a kart must have crossed to be credited with a node. Both files
 *  are outside input: a broken file (an index out of range, a node over a quad that does not
 *  exist, a loop that never passes the start node) rejects the track with a
 *  `std::runtime_error` naming the file. Nothing changes during a race. */
class QuadGraph : public NoCopy
{
public:
    /** The graph of the loaded track, or null. */
    static QuadGraph* m_quad_graph;
    /** The node index that stands for no node. */
    static constexpr int UNKNOWN_SECTOR = -1;

    /** Reads the quad file and the graph file (through the file manager) and computes the
     *  distances, directions and lap length; driven backwards when `reverse` is set.
     *  @throws std::runtime_error for a broken file (see the class comment). */
    QuadGraph(const std::string& quad_file_name, const std::string& graph_file_name, bool reverse);
    /** The same from parsed files; a null `quads` means no quad file, a null `graph` no graph
     *  file. The names are used in messages. */
    QuadGraph(const XMLNode* quads, const XMLNode* graph, const std::string& quad_file_name,
              const std::string& graph_file_name, bool reverse);
    /** Deletes the nodes and the quad set; clears `m_quad_graph` when it is this graph. */
    ~QuadGraph();

    /** Fills every branching node's successor-to-reach list. */
    void setupPaths();
    /** Fills the check-line requirements from the check structures of the loaded track
     *  (`CheckManager::m_check_manager`), starting behind its lap line.
     *  @throws std::runtime_error when the track has no lap line. */
    void computeChecklineRequirements();
    /** Fills the check-line requirements: a walk from node 0 that, for every edge, asks
     *  `triggering(from, to)` (the midpoints of the two nodes) which check structure lies between
     *  them, -1 for none. `lap_line` is the check structure of the start line. Each node reached
     *  along a way behind check structure c requires c. Every (node, latest check) pair is
     *  walked once, so the walk stays polynomial on tracks with many forks. */
    void computeChecklineRequirements(int lap_line,
                                      const std::function<int(const Vec3& from, const Vec3& to)>& triggering);

    /** Track coordinates (x lateral, z along the lap) of `xyz` relative to node `sector`; with
     *  UNKNOWN_SECTOR a warning and `dst` unchanged. */
    void spatialToTrack(Vec3* dst, const Vec3& xyz, int sector) const;
    /** The node whose quad holds `xyz` into `sector` (kept when its own quad still holds it), or
     *  UNKNOWN_SECTOR. Of overlapping quads the one whose lowest corner is nearest below the point
     *  wins. With `all_sectors` only those nodes are tested, in that order. */
    void findRoadSector(const Vec3& xyz, int* sector, const std::vector<int>* all_sectors = nullptr) const;
    /** The node whose centre line is nearest to `xyz`, preferring nodes within the height window
     *  (1 below to 5 above the quad's lowest corner); UNKNOWN_SECTOR when there is none. */
    int findOutOfRoadSector(const Vec3& xyz, int curr_sector = UNKNOWN_SECTOR,
                            const std::vector<int>* all_sectors = nullptr) const;
    /** Appends the successors of `node_number` to `succ`; for a computer driver successors on
     *  quads marked ai-ignore are left out. */
    void getSuccessors(int node_number, std::vector<unsigned int>& succ, bool for_ai = false) const;
    /** Places every transform on the default start grid behind the start line: `karts_per_row`
     *  karts per diagonal row, each `forwards_distance` behind the previous one, rows shifted by
     *  half the sidewards distance, raised by `upwards_distance`. */
    void setDefaultStartPositions(std::vector<btTransform>* start_transforms, unsigned int karts_per_row,
                                  float forwards_distance = 1.5f, float sidewards_distance = 1.5f,
                                  float upwards_distance = 0.0f) const;
    /** Node 0, or in reverse mode the first successor of node 0 (node 0 when it has none). */
    unsigned int getStartNode() const;

    /** Builds the mesh of the drawn quads (every node's quad, or only the visible ones), coloured
     *  with the track colour or alternately blue and red, with a band of the lap colour across
     *  node 0's entry edge when one is given; the graph keeps it until cleanupDebugMesh() or the
     *  next call, which releases the mesh made before. */
    void createMesh(bool show_invisible = true, bool enable_transparency = false,
                    const irr::video::SColor* track_color = nullptr,
                    const irr::video::SColor* lap_color = nullptr);
    /** Shows every quad half transparent in the race scene (the track debug setting). */
    void createDebugMesh();
    /** Removes the mesh's scene node and releases the mesh. */
    void cleanupDebugMesh();
    /** Renders the visible quads from above into a persistent texture of this size and name on
     *  the fill colour; null (with one error line) when the driver cannot render to a texture.
     *  Sets the mapping of mapPoint2MiniMap. */
    irr::video::ITexture* makeMiniMap(const irr::core::dimension2du& dimension, const std::string& name,
                                      const irr::video::SColor& fill_color);
    /** Mini-map pixels of a world point: x from the world x, y from the world z; z is left as it is. */
    void mapPoint2MiniMap(const Vec3& xyz, Vec3* draw_at) const;
    /** The buffer of the mesh while one exists, else null. */
    const irr::scene::IMeshBuffer* getMeshBuffer() const { return m_mesh_buffer; }

    /** An angle brought into [-pi, pi] by one turn at most. */
    static double normalizeAngle(double f);

    unsigned int getNumNodes() const { return m_all_nodes.size(); }
    /** Node `j`, which must be below getNumNodes(). */
    const GraphNode& getNode(unsigned int j) const { return *m_all_nodes[j]; }
    GraphNode& getNode(unsigned int j) { return *m_all_nodes[j]; }
    /** The quad of node `j`. */
    const Quad& getQuadOfNode(unsigned int j) const;
    const QuadSet& getQuadSet() const { return *m_quad_set; }
    float getLapLength() const { return m_lap_length; }
    bool isReverse() const { return m_reverse; }
    const std::string& getQuadFileName() const { return m_quad_filename; }

private:
    void build(const XMLNode* quads, const XMLNode* graph, const std::string& graph_file_name);
    void load(const XMLNode* graph, const std::string& filename);
    void createDefaultLoop();
    void addSuccessor(unsigned int from, unsigned int to);
    void setDefaultSuccessors();
    void computeDistanceFromStart(const std::string& filename);
    void computeDirectionData();
    void determineDirection(unsigned int current, unsigned int succ_index);
    void computeLapLength();
    /** Builds m_sector_grid from the nodes' quads. */
    void buildSectorGrid();

    PtrVector<GraphNode> m_all_nodes;
    /** The nodes whose quads may hold a point, for findRoadSector without a list. */
    SectorGrid m_sector_grid;
    /** The debug or mini-map mesh, its buffer and its scene node while they exist. */
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::IMeshBuffer* m_mesh_buffer = nullptr;
    irr::scene::ISceneNode* m_node = nullptr;
    /** The mini-map's lower corner (the quad set's minimum) and its pixels per world unit. */
    Vec3 m_min_coord;
    float m_scaling = 0.0f;
    std::unique_ptr<QuadSet> m_quad_set;
    float m_lap_length = 0.0f;
    std::string m_quad_filename;
    bool m_reverse;
};
